// The header boxes a document window's column table names: a value of its
// own typed into each, and where each value landed in the stored header;
// and the whole round trip of a window's header through its table.
#pragma once

#include "common/data_access.h"
#include "common/datetime.h"
#include "platform/ui/core/prompter.h"
#include "saleslib/core/ui/document_window.h"
#include "tests/saleslib/window_clicks.h"

#include <QDate>
#include <QDateEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct TypedHeaderBox {
    std::string control, column, value;  // a date as yyyy-mm-dd
    bool date = false;
};

// Types into every loaded header box of the window but those in `skip`
// (boxes filled by a picker): short distinct texts, and dates in March 2026.
inline std::vector<TypedHeaderBox> type_header_boxes(saleslib::DocumentWindow& window,
                                                     const std::vector<std::string>& skip = {}) {
    std::vector<TypedHeaderBox> typed;
    int n = 0;
    for (const saleslib::HeaderControl& c : window.description().header_columns) {
        if (!c.loaded || std::find(skip.begin(), skip.end(), c.control) != skip.end()) continue;
        ++n;
        if (c.date) {
            QDateEdit* box = window.date(c.control);
            EXPECT_NE(box, nullptr) << c.control;
            if (!box) continue;
            box->setDate(QDate(2026, 3, n));
            typed.push_back(
                {c.control, c.column, "2026-03-" + std::string(n < 10 ? "0" : "") + std::to_string(n), true});
        } else {
            const std::string value = "值" + std::to_string(n);
            window.set_text(c.control, value);
            EXPECT_EQ(window.text(c.control), value) << c.control;
            typed.push_back({c.control, c.column, value});
        }
    }
    return typed;
}

// Empties every typed box (dates to 2020-01-01), so that what shows later was loaded.
inline void clear_header_boxes(saleslib::DocumentWindow& window, const std::vector<TypedHeaderBox>& typed) {
    for (const TypedHeaderBox& box : typed) {
        if (box.date) window.date(box.control.c_str())->setDate(QDate(2020, 1, 1));
        else window.set_text(box.control.c_str(), "");
    }
}

// The stored header row (`key` = `number` of `table`) holds each typed value
// in its column.
inline void expect_stored_header(platform::db::Database& db, const std::string& table, const std::string& key,
                                 const std::string& number, const std::vector<TypedHeaderBox>& typed) {
    for (const TypedHeaderBox& box : typed) {
        const std::string stored = common::db_read_field_where(db, table, box.column, common::sql_eq(db, key, number));
        if (!box.date) {
            EXPECT_EQ(stored, box.value) << box.control << " -> " << box.column;
            continue;
        }
        const std::optional<common::DateTime> read = common::parse_datetime(stored);
        ASSERT_TRUE(read.has_value()) << box.column << ": " << stored;
        EXPECT_EQ(common::sql_date_text(*read).substr(0, 10), box.value) << box.control << " -> " << box.column;
    }
}

// The window shows each typed value again (after a stored document was
// opened) but in the boxes of `refilled` (which the window fills anew).
inline void expect_shown_header(const saleslib::DocumentWindow& window, const std::vector<TypedHeaderBox>& typed,
                                const std::vector<std::string>& refilled = {}) {
    for (const TypedHeaderBox& box : typed) {
        if (std::find(refilled.begin(), refilled.end(), box.control) != refilled.end()) continue;
        if (!box.date) {
            EXPECT_EQ(window.text(box.control.c_str()), box.value) << box.control;
            continue;
        }
        const QDateEdit* shown = window.date(box.control.c_str());
        ASSERT_NE(shown, nullptr) << box.control;
        EXPECT_EQ(shown->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString(), box.value) << box.control;
    }
}

// How a window's header goes through its table and comes back.
struct HeaderRoundTrip {
    std::string table;          // the stored header
    std::string number_column;  // its document number
    std::vector<std::string> skip = {};  // boxes a picker fills, not typed into
    std::size_t at_least = 1;       // the boxes typed, at least
    // Saves what the window holds (through its buttons, answering what it
    // asks) and gives the number it was stored under.
    std::function<void(std::string& number)> save;
    // Whether the stored document is opened again (a new document first,
    // every box emptied, then the stored one through the open button).
    bool reopen = true;
    std::vector<std::string> refilled = {};  // boxes the window fills anew when it opens
};

struct HeaderRoundTripResult {
    std::vector<TypedHeaderBox> typed;
    std::string number;  // the stored document's
};

// Types into every header box of the window but the skipped ones, saves,
// finds each value in its column of the stored header and, where the
// window opens stored documents, shows each again once opened; nothing is
// left to answer. A caller that goes on afterwards wraps the call in
// ASSERT_NO_FATAL_FAILURE.
inline void expect_header_round_trip(saleslib::DocumentWindow& window, platform::db::Database& db,
                                     platform::ui::ScriptedPrompter& prompts, const HeaderRoundTrip& trip,
                                     HeaderRoundTripResult& result) {
    result.typed = type_header_boxes(window, trip.skip);
    ASSERT_GE(result.typed.size(), trip.at_least);

    trip.save(result.number);
    if (::testing::Test::HasFatalFailure()) return;
    expect_stored_header(db, trip.table, trip.number_column, result.number, result.typed);

    if (trip.reopen) {
        click(&window, "超级按钮6");
        clear_header_boxes(window, result.typed);
        prompts.answer_pick(common::db_read_field_eq(db, trip.table, "ID", trip.number_column, result.number) + "|" +
                            result.number);
        click(&window, "超级按钮8");
        expect_shown_header(window, result.typed, trip.refilled);
    }
    EXPECT_EQ(prompts.pending(), 0u);
}

} // namespace testsupport
