#pragma once

// The switch that turns the document list on: the preference
// "facturation_v2_enabled", off until stored.
class FacturationFeatureFlagService
{
public:
    static constexpr const char* kKey = "facturation_v2_enabled";

    bool isEnabled() const;
    void setEnabled() const;
};
