// The seam through which start-up enters the two main views. The libraries that hold the views register a
// factory for each at program start; a view that no library registered is shown as a placeholder window,
// so the program runs with whatever parts it was linked with.
#pragma once
#include "scptviewparent.h"

#include <QWidget>
#include <functional>

class QLabel;

// A main view as start-up needs it: the window to show and its toolkit entry (the same object).
struct TShellView {
    QWidget* widget = nullptr;
    CScptViewParent* view = nullptr;
};

class CShellViews {
public:
    enum { kRunView = 1, kDebugView = 2 };
    using Factory = std::function<TShellView()>;

    // Replaces the factory of view `which`; an empty factory brings the placeholder back.
    static void Register(int which, Factory factory);
    // A factory that creates a T with no parent; T derives from QWidget and CScptViewParent.
    template <typename T> static void RegisterClass(int which) {
        Register(which, [] {
            T* v = new T(nullptr);
            return TShellView{v, v};
        });
    }
    static bool IsRegistered(int which);
    // A new view `which` with no parent: the registered one, or the placeholder.
    static TShellView Create(int which);
};

// Stands in for a main view that this build does not hold: it keeps the toolkit and says what is missing.
class CShellPlaceholderView : public QWidget, public CScptViewParent {
    Q_OBJECT
public:
    CShellPlaceholderView(int which, QWidget* parent = nullptr);
    void InitToolkit(CScptToolkit* toolkit) override;
    int Which() const { return m_which; }

private:
    int m_which;
    QLabel* m_label;
};
