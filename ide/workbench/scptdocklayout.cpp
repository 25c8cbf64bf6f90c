// Sections of the workbench's docking layout over the docking library's manager and dock widgets.
#include "scptdocklayout.h"

#include <QVBoxLayout>
#include <qtadvanceddocking/DockAreaWidget.h>
#include <qtadvanceddocking/DockManager.h>
#include <qtadvanceddocking/DockWidget.h>

CScptDockLayout::CScptDockLayout(QWidget* parent) : QWidget(parent) {
    // Closing a tab hides the view; the views live as long as the program.
    ads::CDockManager::setConfigFlag(ads::CDockManager::OpaqueSplitterResize, true);
    ads::CDockManager::setConfigFlag(ads::CDockManager::AllTabsHaveCloseButton, true);
    manager = new ads::CDockManager(this);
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
    dock->setWidget(content, ads::CDockWidget::ForceNoScrollArea);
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

bool CScptDockLayout::RestoreState(const QByteArray& state) {
    if (state.isEmpty())
        return false;
    return manager->restoreState(state);
}
