// The ground of the sales library's window tests: an installed office
// folder with the administrator signed in and the library's context fresh,
// and a clerk typing into a window's box.
#pragma once

#include "common/login.h"
#include "db/installation_data.h"
#include "saleslib/core/library_context.h"
#include "saleslib/core/ui/sales_window_frame.h"
#include "tests/support/installed_folder.h"

#include <QLineEdit>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

class SalesWindowFixture : public InstalledFolder {
protected:
    void SetUp() override {
        set_up_folder("office-test");
        install_folder(false, "后台管理");
        ASSERT_TRUE(common::record_signed_in_user(db, db::administrator_login));
        saleslib::reset_library_context();
        keep_books();
    }
    void TearDown() override {
        saleslib::reset_library_context();
        InstalledFolder::TearDown();
    }

    // Types into the box: digits as keys, Chinese as the input method puts
    // it in; Enter afterwards when asked.
    static void type(saleslib::SalesWindowFrame& window, const char* box, const char* text, bool enter = false) {
        QLineEdit* edit = window.box(box);
        ASSERT_NE(edit, nullptr) << box;
        edit->clear();
        const QString typed = QString::fromUtf8(text);
        if (typed.toLatin1() == typed.toUtf8()) QTest::keyClicks(edit, typed);
        else edit->insert(typed);
        if (enter) QTest::keyClick(edit, Qt::Key_Return);
    }
};

} // namespace testsupport
