// Drops files on a window of the X display the way a file manager does, through the XDND
// protocol: enter, position, the target's status, drop, the file list handed over as the
// selection, and the target's finish. For the window tests: a drop that reaches the game's own
// event handling, not an event pushed into it.
//
//   xdnd-drop TITLE FILE...     waits up to 20 s for a window whose name holds TITLE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The version this source speaks. It travels in the top byte of the second long of the enter
// message.
constexpr long kVersion = 5;
using Clock = std::chrono::steady_clock;
// A game busy starting (or importing) on a slow machine answers late; a dead one never does.
constexpr double kAnswerSeconds = 60;

// The atoms the exchange needs, interned once per connection. Passing False for only_if_exists
// creates a missing atom, so a window that has never seen XDND simply lacks the property, and
// comparisons with these ids still work.
struct Atoms {
  Atom aware, enter, position, status, drop, finished, selection, copy, uriList, netName, utf8;
  explicit Atoms(Display* d)
      : aware(XInternAtom(d, "XdndAware", False)),
        enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        copy(XInternAtom(d, "XdndActionCopy", False)),
        uriList(XInternAtom(d, "text/uri-list", False)),
        netName(XInternAtom(d, "_NET_WM_NAME", False)),
        utf8(XInternAtom(d, "UTF8_STRING", False)) {}
};

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME when that is absent, empty or
// of another type. The length 1024 counts 32-bit units, so up to 4096 bytes are read. An unnamed
// window gives an empty string.
std::string WindowName(Display* d, const Atoms& a, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(d, w, a.netName, 0, 1024, False, a.utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (name.empty()) {
    char* old = nullptr;
    if (XFetchName(d, w, &old) && old) {
      name = old;
      XFree(old);
    }
  }
  return name;
}

// A window announces that it takes drops by carrying the XdndAware property. One unit of any type
// is enough to tell whether it is there.
bool IsAware(Display* d, const Atoms& a, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  const bool aware = XGetWindowProperty(d, w, a.aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                                        &data) == Success &&
                     count > 0;
  if (data) XFree(data);
  return aware;
}

// The first window in the tree whose name holds `title` and that takes drops.
std::optional<Window> Find(Display* d, const Atoms& a, Window w, const std::string& title) {
  // The window is tested before its children, so in a depth-first walk an outer window wins over a
  // matching one inside it. Both tests are needed: a title alone may belong to a window that
  // ignores drags.
  if (WindowName(d, a, w).find(title) != std::string::npos && IsAware(d, a, w)) return w;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  // The loop stops at the first match, yet still reaches the XFree below, since the child list
  // belongs to the caller.
  for (unsigned int k = 0; k < count && !found; ++k) found = Find(d, a, children[k], title);
  if (children) XFree(children);
  return found;
}

// Sends one XDND message. Format 32 data is passed to Xlib as an array of longs, even where a long
// has 64 bits. With NoEventMask the event goes to the client that created the target window.
void Send(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, target, False, NoEventMask, &e);
  XFlush(d);
}

// Waits for an event `accept` takes, answering selection requests meanwhile; false on time-out.
template <class Accept, class Answer>
bool WaitFor(Display* d, double seconds, Accept accept, Answer answer) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      // Requests are answered before the event is tested, and during both waits, because a target
      // may ask for the file list while the drag is still over it as well as after the drop. Left
      // unanswered, it could hold back the very message awaited here. Events that neither callback
      // wants are discarded.
      if (e.type == SelectionRequest) answer(e.xselectionrequest);
      if (accept(e)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string FileUri(const std::string& path) {
  const std::string full = std::filesystem::absolute(path).string();
  std::string uri = "file://";
  // The unsigned type keeps bytes above 127 positive, as isalnum requires, and lets %02X print
  // exactly two digits. A UTF-8 "é" thus becomes %C3%A9, and hex has room for the three characters
  // and the terminator.
  for (unsigned char c : full) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri;
}

}  // namespace

// Runs the drag from start to finish. It returns 2 for bad arguments, 1 when a step fails or times
// out, and 0 once the target has reported that it finished.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xdnd-drop TITLE FILE...\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xdnd-drop: cannot open the display\n");
    return 1;
  }
  const Atoms a(d);
  const Window root = DefaultRootWindow(d);
  std::optional<Window> target;
  // The window may not exist yet when the tool starts, so the tree is searched anew about every
  // 100 ms for up to 60 seconds.
  for (const auto end = Clock::now() + std::chrono::seconds(60); !target && Clock::now() < end;) {
    target = Find(d, a, root, argv[1]);
    if (!target) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!target) {
    std::fprintf(stderr, "xdnd-drop: no window named \"%s\" takes drops\n", argv[1]);
    return 1;
  }
  std::string uris;
  // In text/uri-list each entry ends with CR LF, the last one included.
  for (int k = 2; k < argc; ++k) uris += FileUri(argv[k]) + "\r\n";

  // This window is never mapped. It gives the drag a source id and an owner for the selection, so
  // it has to live until the target has finished.
  const Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  // Ownership is taken before the enter message, since the target may request the list as soon as
  // it hears of the drag.
  XSetSelectionOwner(d, a.selection, source, CurrentTime);
  XWindowAttributes attributes;
  XGetWindowAttributes(d, *target, &attributes);
  int x = 0, y = 0;
  Window child;
  // Position messages carry root coordinates. For an 800x600 window whose corner is at (100, 50),
  // the centre (400, 300) becomes (500, 350).
  XTranslateCoordinates(d, *target, root, attributes.width / 2, attributes.height / 2, &x, &y, &child);

  auto answer = [&](const XSelectionRequestEvent& r) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    // None tells the requestor that the conversion was refused. It stays so for anything but
    // text/uri-list.
    reply.xselection.property = None;
    if (r.target == a.uriList) {
      // The data must be on the requestor's window before the notify goes out, because the notify
      // is its cue to read the property.
      XChangeProperty(d, r.requestor, r.property, a.uriList, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
      reply.xselection.property = r.property;
    }
    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
    XFlush(d);
  };
  // Status and finished messages name the target window in their first long, so a message from
  // another window is not taken for an answer.
  auto fromTarget = [&](const XEvent& e, Atom type) {
    return e.type == ClientMessage && e.xclient.message_type == type &&
           static_cast<Window>(e.xclient.data.l[0]) == *target;
  };

  const long s = static_cast<long>(source);
  // Version 5 shifted by 24 gives 0x05000000. The low bit stays 0, which says that the types
  // offered fit in the three remaining longs; here there is one.
  Send(d, *target, a.enter, s, kVersion << 24, static_cast<long>(a.uriList), 0, 0);
  // The point is packed with x in the high 16 bits and y in the low 16: (500, 350) becomes
  // 0x01F4015E.
  Send(d, *target, a.position, s, 0, (long{x} << 16) | y, CurrentTime, static_cast<long>(a.copy));
  bool accepted = false;
  if (!WaitFor(d, kAnswerSeconds, [&](const XEvent& e) {
        if (!fromTarget(e, a.status)) return false;
        // Bit 0 of the second long says whether the target would take the drop. A refusal also
        // ends the wait, so silence and refusal are told apart below.
        accepted = e.xclient.data.l[1] & 1;
        return true;
      }, answer)) {
    std::fprintf(stderr, "xdnd-drop: the window did not answer the drag\n");
    return 1;
  }
  if (!accepted) {
    std::fprintf(stderr, "xdnd-drop: the window refuses the files\n");
    return 1;
  }
  Send(d, *target, a.drop, s, 0, CurrentTime, 0, 0);
  // The target usually fetches the list now, so the wait must keep serving selection requests
  // until the finished message arrives.
  if (!WaitFor(d, kAnswerSeconds, [&](const XEvent& e) { return fromTarget(e, a.finished); }, answer)) {
    std::fprintf(stderr, "xdnd-drop: the window did not finish the drop\n");
    return 1;
  }
  std::printf("dropped %d file(s) on \"%s\"\n", argc - 2, WindowName(d, a, *target).c_str());
  XDestroyWindow(d, source);
  XCloseDisplay(d);
  return 0;
}
