#pragma once

#include <QString>
#include <optional>

// The name by which a PC finds its own terminal row: "" for an absent or
// blank value, otherwise the value without surrounding white space.
QString trimWindowsMachineName(const std::optional<QString>& value);

// COMPUTERNAME of the environment, trimmed ("" when absent).
QString environmentMachineName();
// The computer name the system reports (its host name), trimmed.
QString hardwareMachineName();
// This PC's machine name: COMPUTERNAME, else the host name; "" when neither.
QString localMachineName();
