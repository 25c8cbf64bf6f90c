// The docking layout of the workbench: the one place that knows the docking library. Every docked view is a
// section with a unique name; the whole arrangement saves to and restores from an opaque byte blob.
#pragma once
#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace ads {
class CDockManager;
class CDockWidget;
} // namespace ads

class CScptDockLayout : public QWidget {
    Q_OBJECT
public:
    using Section = ads::CDockWidget;

    explicit CScptDockLayout(QWidget* parent = nullptr);
    ~CScptDockLayout() override;

    // Docks content as a new tab of the centre area under uniqueName (also its title). The section belongs
    // to the layout; the content becomes its child.
    Section* AddSection(const QString& uniqueName, const QIcon& icon, QWidget* content);
    void ShowSection(Section* section);
    void HideSection(Section* section);
    bool IsSectionVisible(Section* section) const;
    // Brings the section's tab to the front of its area.
    void SetCurrentSection(Section* section);
    // Open and the front tab of its area.
    bool IsSectionCurrent(Section* section) const;
    // The section's tab in its area's tab row, and the titles its area's tabs menu lists (the menu is
    // filled as it is just before it shows).
    QWidget* SectionTab(Section* section) const;
    QStringList TabsMenuTitles(Section* section) const;
    QIcon TabsMenuIcon(Section* section) const;
    QList<Section*> Sections() const { return sections; }
    Section* FindSection(const QString& uniqueName) const;
    QString SectionName(Section* section) const;

    QByteArray SaveState() const;
    // An empty or unreadable blob changes nothing and answers false.
    bool RestoreState(const QByteArray& state);

signals:
    // A section was shown or hidden, by the user (its close button) or by the program.
    void sectionContentVisibilityChanged(CScptDockLayout::Section* section, bool isShow);

private:
    ads::CDockManager* manager;
    QList<Section*> sections;
};
