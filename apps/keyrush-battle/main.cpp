// keyrush-battle: rooms for two, by invitation code or matchmaking, with a common start and live
// scores relayed ten times a second. See docs/battle-protocol.md.
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "battle/RedisDirectory.h"
#include "battle/Server.h"
#include "battle/SongTable.h"
#include "platform/core/ShippedContent.h"
#include "keyrush/Version.h"

namespace {

// The defaults here are plain text, while the values in force are set in code, such as the thread
// count at the top of main. A changed default or range has to be changed in both places.
constexpr const char* kUsage =
    "usage: keyrush-battle [--version] [--port N] [--bind ADDR] [--token-key-file FILE] [--bot-after SECONDS]\n"
    "                      [--min-client-version N] [--threads N] [--redis HOST:PORT] [--public-url URL]\n"
    "                      [--assets DIR] [--tls-cert FILE --tls-key FILE]\n"
    "  --port N              port for WebSocket (/battle), /healthz and /metrics (default 7004; 0: any free one)\n"
    "  --bind ADDR           address to listen on (default 127.0.0.1)\n"
    "  --token-key-file FILE key that signs the players' seat tokens; else $KEYRUSH_BATTLE_TOKEN_KEY,\n"
    "                        else a random key for this run\n"
    "  --bot-after SECONDS   a lone player in matchmaking meets a bot after this long (default 10)\n"
    "  --min-client-version N  older games are refused at login (default 1)\n"
    "  --threads N           io threads carrying the connections (default: one per core this process may use)\n"
    "  --redis HOST:PORT     share invitation codes, matchmaking and presence with the other nodes on this Redis\n"
    "                        (every node with the same --token-key-file); when it cannot be reached this node\n"
    "                        goes on alone (and /healthz says so)\n"
    "  --public-url URL      how players reach this node, told to those who ask another node for its rooms\n"
    "                        (default ws://BIND:PORT/battle)\n"
    "  --tls-cert FILE, --tls-key FILE  PEM certificate (chain) and key: the port speaks TLS only (wss://, https://)\n"
    "  --assets DIR          the game's shipped content, whose catalogue gives each song's notes (default: the\n"
    "                        content beside this program, or the build's)\n"
    "Prints {\"listening\":PORT} on standard output once the port is bound. SIGTERM stops gracefully.\n";

// Succeeds when the whole text is a decimal number within min..max. The end pointer must have
// reached the terminating zero, so "70x" fails, and a number too large for long is clamped by
// strtol and then stopped by the range check. out is written even on failure, so callers use it
// only after a true result.
bool ParseInt(const std::string& text, long min, long max, long& out) {
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == 0 && out >= min && out <= max;
}

// The cores this process may run on (taskset narrows them).
int UsableCores() {
  cpu_set_t set;
  // Falls back to one thread when the affinity cannot be read, for instance when the kernel's CPU
  // mask does not fit in a cpu_set_t.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace Vellora::KeyRush::Battle;
  ServerOptions o;
  o.threads = UsableCores();
  // Read before the arguments, so that a --token-key-file given on the command line replaces the
  // key from the environment.
  if (const char* key = std::getenv("KEYRUSH_BATTLE_TOKEN_KEY")) o.tokenKey = key;
  std::string assets;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i past it. The reference a still
    // names the option afterwards, because args does not change size.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    long n = 0;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--version") {
      std::cout << "keyrush-battle " << Vellora::KeyRush::kVersion << "\n";
      // A value that is absent or out of range makes the condition false. No later branch matches
      // the same name, so control ends in the final else, which reports the option.
      return 0;
    } else if (a == "--port" && value(v) && ParseInt(v, 0, 65535, n)) {
      o.port = static_cast<uint16_t>(n);
    } else if (a == "--bind" && value(v)) {
      o.bind = v;
    } else if (a == "--token-key-file" && value(v)) {
      // Read as raw bytes with nothing trimmed: a line break at the end of the file is part of the
      // key, so nodes sharing a key need identical files.
      std::ifstream in(v, std::ios::binary);
      std::stringstream key;
      key << in.rdbuf();
      if (!in || key.str().empty()) {
        std::cerr << "keyrush-battle: --token-key-file: cannot read " << v << "\n";
        return 2;
      }
      o.tokenKey = key.str();
    } else if (a == "--bot-after" && value(v) && ParseInt(v, 0, 3600, n)) {
      // The limit of 3600 seconds gives at most 3,600,000 ms, which fits an int.
      o.hub.botAfterMs = static_cast<int>(n * 1000);
    } else if (a == "--threads" && value(v) && ParseInt(v, 1, 256, n)) {
      o.threads = static_cast<int>(n);
    } else if (a == "--redis" && value(v) && RedisDirectory::ValidAddress(v)) {
      o.redis = v;
    } else if (a == "--public-url" && value(v) && (v.starts_with("ws://") || v.starts_with("wss://"))) {
      o.publicUrl = v;
    } else if (a == "--tls-cert" && value(v)) {
      o.tlsCert = v;
    } else if (a == "--tls-key" && value(v)) {
      o.tlsKey = v;
    } else if (a == "--assets" && value(v)) {
      assets = v;
    } else if (a == "--min-client-version" && value(v) && ParseInt(v, 0, 1L << 30, n)) {
      o.hub.minClientVersion = static_cast<int32_t>(n);
    } else {
      std::cerr << "keyrush-battle: bad option " << a << "\n" << kUsage;
      return 2;
    }
  }
  // True when exactly one of the two was given; both or neither is fine.
  if (o.tlsCert.empty() != o.tlsKey.empty()) {
    std::cerr << "keyrush-battle: --tls-cert and --tls-key go together\n" << kUsage;
    return 2;
  }
  // Live scores are checked against the notes of the server's own copy of the catalogue.
  std::string error;
  // Declared before the server because the options carry a bare pointer into it. Locals are
  // destroyed in reverse order, so the table outlives the server.
  const std::optional<SongTable> songs = SongTable::Load(assets.empty() ? platform::DefaultAssetsPath() : std::filesystem::path(assets), error);
  if (songs) {
    o.hub.songs = &*songs;
    std::fprintf(stderr, "keyrush-battle: %zu songs in the catalogue\n", songs->size());
  } else {
    std::fprintf(stderr, "keyrush-battle: no catalogue (%s): note counts come from the players\n", error.c_str());
  }
  Server server(o);
  // Failing to listen exits with 1, while a bad command line exits with 2.
  if (!server.Listen()) return 1;
  // Asks the server for the port, because with --port 0 the number is known only after binding.
  // std::endl flushes, so a parent process reading a pipe gets the line at once; the other
  // messages of a running server here go to standard error.
  std::cout << "{\"listening\":" << server.port() << "}" << std::endl;
  std::fprintf(stderr, "keyrush-battle: listening on %s:%u with %d io threads\n", o.bind.c_str(), server.port(), o.threads);
  server.Run();
  std::fprintf(stderr, "keyrush-battle: stopped\n");
  return 0;
}
