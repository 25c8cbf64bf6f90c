// The slots of the configuration widgets are connected by name elsewhere, so their signatures are part of the
// interface: each must be in the meta-object exactly as named.
#include "dlgcontain.h"
#include "ncviewconfig.h"
#include "prjhmieditor.h"
#include "scptprjcfgedit.h"
#include "scptprjpropdlg.h"
#include "scptprjtaskedit.h"

#include <QMetaObject>
#include <gtest/gtest.h>

namespace {

// Asks the meta-objects of the configuration widgets for their slots by name, and then calls two
// of them the same way. The first test compares a table of signatures with the static
// meta-objects, so it builds no widget. The second builds one page and checks that a slot reached
// by name changes the page's state.
TEST(ConfigSlots, EveryNamedSlotExists) {
    struct Case {
        const QMetaObject* meta;
        const char* slot;
    };
    const Case cases[] = {
        {&CNcViewConfig::staticMetaObject, "AxisIndexSwitch(int)"},
        {&CNcViewConfig::staticMetaObject, "SysPosIndexSwitch(int)"},
        {&CScptPrjCfgEdit::staticMetaObject, "PrjPropCommit()"},
        {&CScptPrjCfgEdit::staticMetaObject, "PrjPropCancel()"},
        {&CScptPrjCfgEdit::staticMetaObject, "PrjMcCfgSaveAsDefault()"},
        {&CScptPrjCfgEdit::staticMetaObject, "PrjMcCfgLoadDefault()"},
        {&CPrjHMIEditor::staticMetaObject, "HMITypeChange(int)"},
        {&CPrjHMIEditor::staticMetaObject, "MapRegOffsetChanged(int)"},
        {&CPrjHMIEditor::staticMetaObject, "SaveClicked()"},
        {&CScptPrjTaskEdit::staticMetaObject, "PrjPropCommit()"},
        {&CScptPrjTaskEdit::staticMetaObject, "PrjPropCancel()"},
        {&CScptPrjTaskEdit::staticMetaObject, "PrjPropDefault()"},
        {&CScptPrjTaskEdit::staticMetaObject, "itemClicked(QModelIndex)"},
        {&CScptPrjPropDlg::staticMetaObject, "PrjPropCommit()"},
        {&CScptPrjPropDlg::staticMetaObject, "PrjPropCancel()"},
    };
    // indexOfSlot answers -1 for an unknown signature. It expects the normalized form, without
    // spaces, const or reference signs, as in "itemClicked(QModelIndex)".
    for (const Case& c : cases)
        EXPECT_GE(c.meta->indexOfSlot(c.slot), 0) << c.meta->className() << "::" << c.slot;
}

TEST(ConfigSlots, SlotsInvokedByNameAct) {
    CNcViewConfig page;
    page.findChild<QObject*>(QStringLiteral("numMaxVel"))->setProperty("value", 42.0);
    // Leaving axis 0 for axis 3 must first store the form: the 42 typed above ends up in axis[0],
    // not in the newly shown axis[3].
    ASSERT_TRUE(QMetaObject::invokeMethod(&page, "AxisIndexSwitch", Q_ARG(int, 3)));
    EXPECT_EQ(page.CurrentAxis(), 3);
    EXPECT_FLOAT_EQ(page.Record().axis[0].maxVel, 42.0f);
    ASSERT_TRUE(QMetaObject::invokeMethod(&page, "SysPosIndexSwitch", Q_ARG(int, 5)));
    EXPECT_EQ(page.CurrentSysPos(), 5);
}

} // namespace
