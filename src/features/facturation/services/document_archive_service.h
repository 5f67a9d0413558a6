#pragma once

#include "core/models/document.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Files a PDF copy of each saved document in a folder tree:
// root / "Entree" or "Sortie" / kind / party / number.pdf (party first when
// the setting says so). The root is the "document_archive_root" setting, or
// "Quillmark Archive" in the user's documents folder. Each document owns its
// file: when another document already filed a file under the same name, the
// new one gets its id appended instead of replacing it.
class DocumentArchiveService
{
public:
    // Renders a document as PDF bytes (the A4 printout).
    using Renderer = std::function<QByteArray(const DocumentBase&)>;

    // Without a renderer of its own, the archive uses the one registered
    // for the whole application.
    explicit DocumentArchiveService(Renderer renderer = {}) : renderer_(std::move(renderer)) {}

    static void setDefaultRenderer(Renderer renderer);

    // Writes the document's PDF and returns the file's path. Without any
    // renderer nothing is written and an empty path comes back.
    QString archiveDocument(const DocumentBase& document) const;
    // The file that a document's copy is filed under (nothing created but
    // the default root).
    QString resolveArchiveFile(const DocumentBase& document) const;
    static QString defaultArchiveRootPath();

    static QString directionFolder(const DocumentBase& document);
    static QString sanitizePathPart(const QString& text);

private:
    Renderer renderer() const;

    Renderer renderer_;
};
