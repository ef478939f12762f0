// Makes the ready-made databases of a test run on the run's engine
// (RETAIL_TEST_ENGINE): the schema alone, the installed shop and the demo
// shop, which the fixtures copy instead of building them for every test.
// CTest runs it before the tests of each engine.
#include "tests/support/prepared_content.h"

#include <cstdio>
#include <exception>

int main() {
    using testsupport::Content;
    try {
        testsupport::forget_templates();
        for (const Content content : {Content::Schema, Content::Installed, Content::Demo}) {
            std::string error;
            if (!testsupport::make_template(
                    testsupport::content_name(content),
                    [content](platform::db::Database& db) { return testsupport::build_content(db, content); }, error)) {
                std::fprintf(stderr, "cannot make the template %s: %s\n", testsupport::content_name(content),
                             error.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot make the templates: %s\n", e.what());
        return 1;
    }
    return 0;
}
