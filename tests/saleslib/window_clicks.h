// A click on a window's button, as a clerk makes it, in the sales library's
// window tests.
#pragma once

#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

// Clicks the window's button of that object name; fails the test when the
// window has no such button or it is disabled.
inline void click(QWidget* window, const char* name) {
    auto* button = window->findChild<QPushButton*>(QString::fromUtf8(name));
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace testsupport
