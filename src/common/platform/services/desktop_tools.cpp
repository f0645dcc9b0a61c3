#include "common/platform/services/desktop_tools.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace zw::platform {

namespace {

class SystemTools final : public DesktopTools {
 public:
  int Run(const std::vector<std::string>& argv) override {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string DefaultApplication(const std::string& mimeType) override {
    GAppInfo* info = g_app_info_get_default_for_type(mimeType.c_str(), FALSE);
    if (!info) return {};
    const char* id = g_app_info_get_id(info);
    std::string result = id ? id : "";
    g_object_unref(info);
    return result;
  }

  bool SetDefaultApplication(const std::string& mimeType, const std::string& desktopId) override {
    GDesktopAppInfo* info = g_desktop_app_info_new(desktopId.c_str());
    if (!info) return false;
    GError* error = nullptr;
    const bool ok = g_app_info_set_as_default_for_type(G_APP_INFO(info), mimeType.c_str(), &error);
    if (error) g_error_free(error);
    g_object_unref(info);
    return ok;
  }

  void MarkTrusted(const std::string& path) override {
    // Without a session bus GIO would try to start one; the mark only matters to a
    // desktop session anyway.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return;
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    g_file_set_attribute_string(file, "metadata::trusted", "true", G_FILE_QUERY_INFO_NONE, nullptr,
                                &error);
    if (error) g_error_free(error);
    g_object_unref(file);
  }
};

}  // namespace

DesktopTools& SystemDesktopTools() {
  static SystemTools tools;
  return tools;
}

}  // namespace zw::platform
