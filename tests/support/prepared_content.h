// What a fixture's database starts with: the schema alone, the installed
// shop (schema and installation data) or the demo shop on top. A test run
// makes each once per engine (make_templates.cpp) and every test starts
// from a copy of it; a test program run without the run's templates builds
// the content itself, the same way.
#pragma once

#include "db/demo_shop.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "tests/support/test_db.h"

#include <string>

namespace testsupport {

enum class Content { Schema, Installed, Demo };

inline const char* content_name(Content content) {
    switch (content) {
    case Content::Schema: return "schema";
    case Content::Installed: return "installed";
    case Content::Demo: return "demo";
    }
    return "schema";
}

// Builds `content` on an empty database; the error in words, empty when done.
inline std::string build_content(platform::db::Database& db, Content content) {
    if (const db::Result created = db::create_schema(db); !created) return "schema: " + created.error;
    if (content == Content::Schema) return {};
    if (const db::Result loaded = db::load_installation_data(db); !loaded) return "installation data: " + loaded.error;
    if (content == Content::Installed) return {};
    if (const db::Result demo = db::load_demo_shop(db); !demo) return "demo shop: " + demo.error;
    return {};
}

// Gives the fresh test database its content: a copy of the run's template,
// or built here. The error in words, empty when done.
inline std::string fill_test_database(TestDatabase& test_db, Content content) {
    if (test_db.copy_template(content_name(content))) return {};
    return build_content(test_db.db(), content);
}

} // namespace testsupport
