// The controller's working directory: list, delete, fetch to the PC ("上传") and send from the PC
// ("下载"), each through the run-time link.
#pragma once
#include "toolsviewparent.h"

class QMenu;
class QTableWidget;

class CToolsViewFileExplorer : public CToolsViewParent {
    Q_OBJECT
public:
    // Files above this size (bytes) are not sent to the controller.
    static constexpr qint64 kMaxDownloadBytes = 10000000;

    explicit CToolsViewFileExplorer(QWidget* parent = nullptr);

    QString GetCaption() override;
    // The (name, size) pairs of a listing text: fields separated by "/", taken two by two.
    static QList<QPair<QString, QString>> ParseListing(const QString& text);

    QTableWidget* fileTable = nullptr;
    QMenu* contextMenu = nullptr;

public slots:
    void RefreshFileList();
    void FileDelete();
    void FileUpload();
    void FileDownload();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void LogError(const QString& text);
};
