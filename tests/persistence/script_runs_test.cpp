// The warning about scheduled scripts whose last good run is too old.
#include "persistence/script_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_script_runs.h"

namespace zw {
namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr std::int64_t kNow = 1'800'000'000;

ScheduleEntry Entry(const std::string& script, std::optional<TimerPeriod> period,
                    std::int64_t since = kNow - 100 * kDay) {
  ScheduleEntry entry;
  entry.script = script;
  entry.period = period;
  entry.since = since;
  return entry;
}

TEST(ScriptRunsTest, WarnsWhenTheLastGoodRunIsOlderThanThePeriodAndADay) {
  const TimerPeriod daily{false, 0, 2, 30};
  const TimerPeriod weekly{true, 0, 2, 30};
  test::FakeScriptRuns runs;
  runs.lastSuccess = {{"/j/Nacht.zwjob", kNow - 9 * kDay},
                      {"/j/Gestern.zwjob", kNow - 2 * kDay + 60},
                      {"/j/Woche.zwjob", kNow - 8 * kDay + 60},
                      {"/j/AlteWoche.zwjob", kNow - 8 * kDay - 60},
                      {"/j/Laufwerk.zwjob", kNow - 300 * kDay}};
  const std::vector<ScheduleEntry> schedules = {
      Entry("/j/Nacht.zwjob", daily),
      Entry("/j/Nacht.zwjob", std::nullopt),  // its drive schedule: one warning per script
      Entry("/j/Gestern.zwjob", daily),       // within a day and a day
      Entry("/j/Woche.zwjob", weekly),        // within a week and a day
      Entry("/j/AlteWoche.zwjob", weekly),
      Entry("/j/Laufwerk.zwjob", std::nullopt),  // a drive has no period to miss
      Entry("/j/Nie.zwjob", daily),
      Entry("/j/Neu.zwjob", daily, kNow - kDay),  // scheduled just now, not run yet
  };
  EXPECT_EQ(StaleScheduleWarnings(schedules, runs, kNow),
            (std::vector<std::string>{
                "Letzte erfolgreiche Sicherung mit Nacht.zwjob vor 9 Tagen.",
                "Letzte erfolgreiche Sicherung mit AlteWoche.zwjob vor 8 Tagen.",
                "Noch keine erfolgreiche Sicherung mit Nie.zwjob, eingeplant seit 100 Tagen."}));
}

}  // namespace
}  // namespace zw
