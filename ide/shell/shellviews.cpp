// Factories of the main views, and the placeholder shown for a view that is not linked in.
#include "shellviews.h"

#include <QLabel>
#include <QMap>
#include <QVBoxLayout>

namespace {

// The map is built on first use, so a registration from another file's static initialiser finds it
// ready.
QMap<int, CShellViews::Factory>& Factories() {
    static QMap<int, CShellViews::Factory> factories;
    return factories;
}

} // namespace

void CShellViews::Register(int which, Factory factory) {
    if (factory)
        Factories()[which] = std::move(factory);
    else
        Factories().remove(which);
}

bool CShellViews::IsRegistered(int which) {
    return Factories().contains(which);
}

TShellView CShellViews::Create(int which) {
    // The check comes first because operator[] would insert an empty factory for an unknown
    // number, and calling an empty std::function throws.
    if (IsRegistered(which)) {
        TShellView v = Factories()[which]();
        // A factory that answers with either pointer null falls through to the placeholder, so the
        // caller gets both pointers set.
        if (v.widget && v.view)
            return v;
    }
    auto* placeholder = new CShellPlaceholderView(which);
    return TShellView{placeholder, placeholder};
}

CShellPlaceholderView::CShellPlaceholderView(int which, QWidget* parent)
    : QWidget(parent), m_which(which), m_label(new QLabel(this)) {
    // A number other than kRunView gets the debug texts, even one that is neither constant.
    const bool run = which == CShellViews::kRunView;
    setObjectName(run ? "CScptViewRunPlaceholder" : "CScptViewDebugPlaceholder");
    setWindowTitle(run ? "Tarvex--运行" : "Tarvex--调试");
    m_label->setObjectName("labelPlaceholder");
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setText(run ? "本程序未包含运行界面。" : "本程序未包含调试界面。");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    resize(480, 240);
}

void CShellPlaceholderView::InitToolkit(CScptToolkit* tk) {
    CScptViewParent::InitToolkit(tk);
}
