// A notification server for tests: owns org.freedesktop.Notifications on the session
// bus it finds (a private dbus-run-session), runs each command given after "--" one
// after the other while serving the bus, and writes into OUTFILE one line per
// notification ("notify<TAB>urgency<TAB>summary<TAB>body") and per command
// ("exit<TAB>status").
//
//   dbus-run-session -- notification_recorder OUTFILE -- zwilling a.zwjob -- zwilling b.zwjob
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::FILE* out = nullptr;

int OnNotify(sd_bus_message* m, void* /*userdata*/, sd_bus_error* /*error*/) {
  const char* app = nullptr;
  std::uint32_t replaces = 0;
  const char* icon = nullptr;
  const char* summary = nullptr;
  const char* body = nullptr;
  if (sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body) < 0) return -1;
  if (sd_bus_message_skip(m, "as") < 0) return -1;
  int urgency = -1;
  if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return -1;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) return -1;
    std::uint8_t value = 0;
    if (std::strcmp(key, "urgency") == 0 && sd_bus_message_read(m, "v", "y", &value) >= 0) {
      urgency = value;
    } else if (sd_bus_message_skip(m, "v") < 0) {
      return -1;
    }
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_exit_container(m);
  std::fprintf(out, "notify\t%d\t%s\t%s\n", urgency, summary, body);
  std::fflush(out);
  return sd_bus_reply_method_return(m, "u", 1U);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", OnNotify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: %s OUTFILE -- COMMAND... [-- COMMAND...]\n", argv[0]);
    return 2;
  }
  out = std::fopen(argv[1], "a");
  if (!out) return 2;
  sd_bus* bus = nullptr;
  sd_bus_slot* slot = nullptr;
  if (sd_bus_open_user(&bus) < 0 ||
      sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/Notifications",
                               "org.freedesktop.Notifications", kVtable, nullptr) < 0 ||
      sd_bus_request_name(bus, "org.freedesktop.Notifications", 0) < 0) {
    std::fprintf(stderr, "notification_recorder: no session bus\n");
    return 2;
  }
  std::vector<std::vector<char*>> commands;
  for (int i = 3; i < argc; ++i) {
    if (commands.empty() || std::strcmp(argv[i], "--") == 0) commands.emplace_back();
    if (std::strcmp(argv[i], "--") != 0) commands.back().push_back(argv[i]);
  }
  for (std::vector<char*>& command : commands) {
    command.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, command[0], nullptr, nullptr, command.data(), environ) != 0) {
      std::fprintf(out, "exit\t-1\n");
      continue;
    }
    int status = 0;
    for (;;) {
      while (sd_bus_process(bus, nullptr) > 0) {
      }
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      sd_bus_wait(bus, 50'000);
    }
    while (sd_bus_process(bus, nullptr) > 0) {
    }
    std::fprintf(out, "exit\t%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::fflush(out);
  }
  sd_bus_slot_unref(slot);
  sd_bus_flush_close_unref(bus);
  std::fclose(out);
  return 0;
}
