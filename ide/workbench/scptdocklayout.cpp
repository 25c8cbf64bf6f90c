// Sections of the workbench's docking layout over the docking library's manager and dock widgets.
#include "scptdocklayout.h"

#include <QAbstractButton>
#include <QMenu>
#include <QSet>
#include <QXmlStreamReader>
#include <QToolButton>
#include <QVBoxLayout>
#include <qtadvanceddocking/DockAreaTitleBar.h>
#include <qtadvanceddocking/DockAreaWidget.h>
#include <qtadvanceddocking/DockManager.h>
#include <qtadvanceddocking/DockWidget.h>
#include <qtadvanceddocking/DockWidgetTab.h>

namespace {

// Every tab reads dark on light grey and the front one dark on white with a blue edge, so both are
// legible on the window's grey (the labels let the tab's ground show through).
const char kTabSheet[] = R"(
ads--CDockWidgetTab { background: rgb(218, 218, 218); border-color: rgb(150, 150, 150); }
ads--CDockWidgetTab QLabel { color: rgb(30, 30, 30); background: transparent; }
ads--CDockWidgetTab[activeTab="true"] { background: rgb(255, 255, 255); border-top: 2px solid rgb(0, 102, 204); }
ads--CDockWidgetTab[activeTab="true"] QLabel { color: rgb(0, 0, 0); }
)";

} // namespace

CScptDockLayout::CScptDockLayout(QWidget* parent) : QWidget(parent) {
    // Closing a tab hides the view; the views live as long as the program.
    ads::CDockManager::setConfigFlag(ads::CDockManager::OpaqueSplitterResize, true);
    ads::CDockManager::setConfigFlag(ads::CDockManager::AllTabsHaveCloseButton, true);
    manager = new ads::CDockManager(this);
    manager->setStyleSheet(manager->styleSheet() + kTabSheet);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(manager);
}

CScptDockLayout::~CScptDockLayout() = default;

CScptDockLayout::Section* CScptDockLayout::AddSection(const QString& uniqueName, const QIcon& icon,
                                                      QWidget* content) {
    auto* dock = new ads::CDockWidget(uniqueName);
    dock->setObjectName(uniqueName);
    dock->setIcon(icon);
    dock->tabWidget()->setElideMode(Qt::ElideNone); // a tab keeps its whole title (the tab row scrolls)
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
    ads::CDockAreaWidget* centre = nullptr;
    for (Section* s : sections)
        if (s->dockAreaWidget()) {
            centre = s->dockAreaWidget();
            break;
        }
    if (centre)
        manager->addDockWidgetTabToArea(dock, centre);
    else
        manager->addDockWidget(ads::CenterDockWidgetArea, dock);
    // The content joins last: the dock is placed while empty, so the content's widgets take on their
    // final styles once instead of again at every step. A view wider or taller than its dock scrolls
    // instead of being cut, and the tabs menu lists every view.
    dock->setWidget(content, ads::CDockWidget::ForceScrollArea);
    sections.append(dock);
    connect(dock, &ads::CDockWidget::viewToggled, this,
            [this, dock](bool open) { emit sectionContentVisibilityChanged(dock, open); });
    return dock;
}

void CScptDockLayout::ShowSection(Section* section) {
    if (section)
        section->toggleView(true);
}

void CScptDockLayout::HideSection(Section* section) {
    if (section)
        section->toggleView(false);
}

void CScptDockLayout::SetCurrentSection(Section* section) {
    if (section)
        section->setAsCurrentTab();
}

bool CScptDockLayout::IsSectionCurrent(Section* section) const {
    return IsSectionVisible(section) && section->dockAreaWidget() &&
           section->dockAreaWidget()->currentDockWidget() == section;
}

QWidget* CScptDockLayout::SectionTab(Section* section) const {
    return section ? section->tabWidget() : nullptr;
}

static QMenu* TabsMenu(CScptDockLayout::Section* section) {
    ads::CDockAreaWidget* area = section ? section->dockAreaWidget() : nullptr;
    QAbstractButton* button = area ? area->titleBar()->button(ads::TitleBarButtonTabsMenu) : nullptr;
    auto* tool = qobject_cast<QToolButton*>(button);
    return tool ? tool->menu() : nullptr;
}

QStringList CScptDockLayout::TabsMenuTitles(Section* section) const {
    QStringList titles;
    QMenu* menu = TabsMenu(section);
    if (!menu)
        return titles;
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            titles << a->text();
    return titles;
}

QIcon CScptDockLayout::TabsMenuIcon(Section* section) const {
    ads::CDockAreaWidget* area = section ? section->dockAreaWidget() : nullptr;
    QAbstractButton* button = area ? area->titleBar()->button(ads::TitleBarButtonTabsMenu) : nullptr;
    return button ? button->icon() : QIcon();
}

bool CScptDockLayout::IsSectionVisible(Section* section) const {
    return section && !section->isClosed();
}

CScptDockLayout::Section* CScptDockLayout::FindSection(const QString& uniqueName) const {
    for (Section* s : sections)
        if (s->objectName() == uniqueName)
            return s;
    return nullptr;
}

QString CScptDockLayout::SectionName(Section* section) const {
    return section ? section->objectName() : QString();
}

QByteArray CScptDockLayout::SaveState() const {
    return manager->saveState();
}

// The names of the sections a saved state holds (the library's XML, compressed or not).
static QSet<QString> SavedSectionNames(const QByteArray& state) {
    const QByteArray xml = state.startsWith('<') ? state : qUncompress(state);
    QSet<QString> names;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd() && !reader.hasError())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Widget"))
            names.insert(reader.attributes().value(QLatin1String("Name")).toString());
    return names;
}

// A view the state does not know (one added since the layout was saved) is docked and opened as a tab
// behind the first open view, as a new installation would show it.
bool CScptDockLayout::RestoreState(const QByteArray& state) {
    if (state.isEmpty())
        return false;
    if (!manager->restoreState(state))
        return false;
    const QSet<QString> saved = SavedSectionNames(state);
    for (Section* s : sections) {
        if (saved.contains(s->objectName()) || !s->isClosed())
            continue;
        ads::CDockAreaWidget* area = nullptr;
        for (Section* open : sections)
            if (!open->isClosed() && open->dockAreaWidget()) {
                area = open->dockAreaWidget();
                break;
            }
        Section* front = area ? area->currentDockWidget() : nullptr;
        if (area)
            manager->addDockWidgetTabToArea(s, area);
        else
            manager->addDockWidget(ads::CenterDockWidgetArea, s);
        s->toggleView(true);
        if (front) // the saved front tab stays in front
            front->setAsCurrentTab();
    }
    return true;
}
