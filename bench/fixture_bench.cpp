// What a database test pays before its first statement, per engine: the
// schema created on an empty database, a fixture's database (the schema
// alone, the installed shop, the demo shop) built from nothing against
// copied from the run's ready-made template, and the whole fixture as a
// test meets it: its database made, filled from the template and dropped. The servers are the private
// ones of scripts/test-db-server and scripts/test-pg-server; a case whose
// server is not set up is skipped.
#include "bench/bench_support.h"
#include "tests/support/prepared_content.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

using bench::Target;
using testsupport::Content;

// The test support reads its engine from RETAIL_TEST_ENGINE; its templates
// go to a folder of the benchmark's own (and server databases named after it).
bool use_engine(benchmark::State& state, Target target) {
    if (target != Target::SQLite && !bench::server(target)) {
        state.SkipWithError(bench::no_server(target).c_str());
        return false;
    }
    ::setenv("RETAIL_TEST_ENGINE", bench::target_name(target), 1);
    static const std::string folder = testsupport::make_temp_folder();
    ::setenv("RETAIL_TEST_TEMPLATES", folder.c_str(), 1);
    return true;
}

void create_schema(benchmark::State& state, Target target) {
    if (!use_engine(state, target)) return;
    for (auto _ : state) {
        state.PauseTiming();
        auto test_db = std::make_unique<testsupport::TestDatabase>();
        state.ResumeTiming();
        const db::Result created = db::create_schema(test_db->db());
        state.PauseTiming();
        if (!created) state.SkipWithError(created.error.c_str());
        test_db.reset();
        state.ResumeTiming();
    }
}

// `copied`: the fixture's way, a copy of the template (made once, before
// the timing); else the content built on the empty database.
void fill(benchmark::State& state, Target target, Content content, bool copied) {
    if (!use_engine(state, target)) return;
    const std::string name = testsupport::content_name(content);
    if (copied) {
        std::string error;
        if (!testsupport::make_template(
                name, [content](platform::db::Database& db) { return testsupport::build_content(db, content); },
                error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto test_db = std::make_unique<testsupport::TestDatabase>();
        state.ResumeTiming();
        std::string error;
        if (!copied) error = testsupport::build_content(test_db->db(), content);
        else if (!test_db->copy_template(name)) error = "the template was not copied";
        state.PauseTiming();
        if (!error.empty()) state.SkipWithError(error.c_str());
        test_db.reset();
        state.ResumeTiming();
    }
    if (copied) testsupport::remove_template(name);
}

// The whole of what a fixture costs a test: the test database made, given
// its content from the template (made once, before the timing), connected
// to and removed at the end.
void whole_fixture(benchmark::State& state, Target target, Content content) {
    if (!use_engine(state, target)) return;
    const std::string name = testsupport::content_name(content);
    std::string error;
    if (!testsupport::make_template(
            name, [content](platform::db::Database& db) { return testsupport::build_content(db, content); }, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        auto test_db = std::make_unique<testsupport::TestDatabase>();
        if (!test_db->copy_template(name)) {
            state.SkipWithError("the template was not copied");
            break;
        }
        benchmark::DoNotOptimize(test_db->db().is_open());
        test_db.reset();
    }
    testsupport::remove_template(name);
}

void schema_cases(Target target, const char* engine) {
    benchmark::RegisterBenchmark((std::string("create_schema/") + engine).c_str(), create_schema, target)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const Content content : {Content::Schema, Content::Installed, Content::Demo})
        for (const bool copied : {false, true})
            benchmark::RegisterBenchmark((std::string("fixture_database/") + engine + "/" +
                                          testsupport::content_name(content) + (copied ? "/copied" : "/built"))
                                             .c_str(),
                                         fill, target, content, copied)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    for (const Content content : {Content::Schema, Content::Installed, Content::Demo})
        benchmark::RegisterBenchmark(
            (std::string("whole_fixture/") + engine + "/" + testsupport::content_name(content)).c_str(), whole_fixture,
            target, content)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

const bool registered = [] {
    schema_cases(Target::SQLite, "sqlite");
    schema_cases(Target::MariaDB, "mariadb");
    schema_cases(Target::PostgreSQL, "postgresql");
    return true;
}();

} // namespace
