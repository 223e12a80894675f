#!/usr/bin/python3
"""A stand-in for a desktop's portal backend, for the Wayland tests.

The real xdg-desktop-portal front end loads it (wayland-session.sh
--standin-portal writes its .portal file) and talks to it as to KDE's or
GNOME's backend; only the desktop's part is stood in for:
- ScreenCast: each Start streams known pictures through the real PipeWire,
  one stream per monitor of MONITORS: GStreamer's videotestsrc pattern with
  the frame number in its top-left corner, sent by standin_producer (beside
  this script) as a compositor's screen cast does: only while the consumer's
  stream is streaming, a frame at once when it starts again. A SelectSources
  without the front end's restore data counts as one question to the user.
- GlobalShortcuts: binds what it is asked (or refuses, or changes, as a test
  says) and sends activations when a test asks for them.
- Screenshot (with Access, which the 1.16 front end needs before it offers
  Screenshot): writes a known picture into a folder a test may choose.
Tests steer it through org.fotomaru.StandIn at /org/fotomaru/StandIn.
"""
import json
import os
import signal
import struct
import subprocess
import sys
import time
import zlib

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.impl.portal.desktop.fotomarustandin"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
CONTROL = "org.fotomaru.StandIn"
SCREENCAST = "org.freedesktop.impl.portal.ScreenCast"
SHORTCUTS = "org.freedesktop.impl.portal.GlobalShortcuts"
SCREENSHOT = "org.freedesktop.impl.portal.Screenshot"
ACCESS = "org.freedesktop.impl.portal.Access"
PROPERTIES = "org.freedesktop.DBus.Properties"

# The program that streams one monitor (wayland-session.sh puts it here).
PRODUCER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "standin_producer")
# The monitors: videotestsrc pattern, width, height, x, y (layout units = pixels).
MONITORS = [("smpte", 1280, 720, 0, 0), ("colors", 800, 600, 1280, 0)]
# Frames a second of each monitor's stream, unless a test asks for another rate.
FRAMERATE = 10
# The Screenshot picture: 64x48, four quadrants red, green, blue, white.
SCREENSHOT_SIZE = (64, 48)
QUADRANTS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]


def log(*words):
    print("portal-standin:", *words, file=sys.stderr, flush=True)


def png_bytes(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def pattern_file(folder, pattern, width, height):
    """A raw BGRx frame of the videotestsrc pattern (made once), the picture
    the producer streams and the tests compare with."""
    path = os.path.join(folder, "%s-%dx%d.raw" % (pattern, width, height))
    if not os.path.exists(path):
        subprocess.run(["gst-launch-1.0", "-q", "videotestsrc", "pattern=%s" % pattern, "num-buffers=1", "!",
                        "video/x-raw,format=BGRx,width=%d,height=%d" % (width, height), "!",
                        "filesink", "location=%s.part" % path], stdout=subprocess.DEVNULL, check=False)
        if os.path.exists(path + ".part"):
            os.replace(path + ".part", path)
        else:
            log("videotestsrc made no", pattern, "picture: the producer streams grey")
    return path


class Producer:
    """One monitor's stream: the producer process and the file its count of
    frames sent is kept in."""
    def __init__(self, process, count_file):
        self.process, self.count_file = process, count_file

    def frames_sent(self):
        try:
            with open(self.count_file) as f:
                return int(f.read().strip() or 0)
        except (OSError, ValueError):
            return 0


def node_ids(names, timeout=15.0):
    """The PipeWire node ids of the named nodes, once all exist."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = {}
        try:
            dump = json.loads(subprocess.run(["pw-dump"], capture_output=True, timeout=10).stdout or b"[]")
        except (subprocess.SubprocessError, ValueError):
            dump = []
        for obj in dump:
            props = (obj.get("info") or {}).get("props") or {}
            if obj.get("type") == "PipeWire:Interface:Node" and props.get("node.name") in names:
                found[props["node.name"]] = obj["id"]
        if len(found) == len(names):
            return [found[n] for n in names]
        time.sleep(0.2)
    return None


class Session(dbus.service.Object):
    def __init__(self, bus, path, owner):
        super().__init__(bus, path)
        self.path, self.owner = path, owner
        self.producers = []
        self.shortcuts = {}
        self.persist_mode = 0

    @dbus.service.method("org.freedesktop.impl.portal.Session", in_signature="", out_signature="")
    def Close(self):
        self.owner.close(self)

    @dbus.service.signal("org.freedesktop.impl.portal.Session", signature="")
    def Closed(self):
        pass


class ScreenCastBackend(dbus.service.Object):
    """The ScreenCast part. A base class of its own: its CreateSession shares
    the member name with GlobalShortcuts', and dbus-python tells the two
    apart by interface only along the class hierarchy."""
    @dbus.service.method(SCREENCAST, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.session(session_handle)
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(SCREENCAST, in_signature="oosa{sv}", out_signature="ua{sv}")
    def SelectSources(self, handle, session_handle, app_id, options):
        if "restore_data" not in options:
            self.prompts += 1  # a desktop would ask the user here
        self.session(session_handle).persist_mode = int(options.get("persist_mode", 0))
        log("SelectSources", dict(options))
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(SCREENCAST, in_signature="oossa{sv}", out_signature="ua{sv}")
    def Start(self, handle, session_handle, app_id, parent_window, options):
        session = self.session(session_handle)
        if self.refuse_cast:
            return dbus.UInt32(1), dbus.Dictionary({}, signature="sv")  # the user said no
        if self.silent_cast:
            # A stream the desktop names but never feeds.
            results = {"streams": dbus.Array([dbus.Struct((dbus.UInt32(0x7ffffff0), dbus.Dictionary({
                "position": dbus.Struct((dbus.Int32(0), dbus.Int32(0)), signature="ii"),
                "size": dbus.Struct((dbus.Int32(640), dbus.Int32(480)), signature="ii")}, signature="sv")),
                signature="ua{sv}")], signature="(ua{sv})")}
            return dbus.UInt32(0), dbus.Dictionary(results, signature="sv")
        names = []
        for i, (pattern, width, height, _, _) in enumerate(MONITORS):
            self.streams_started += 1
            name = "fotomaru-standin-%d-%d" % (os.getpid(), self.streams_started)
            names.append(name)
            count_file = os.path.join(self.work_folder, name + ".frames")
            session.producers.append(Producer(subprocess.Popen(
                [PRODUCER, name, pattern_file(self.work_folder, pattern, width, height), str(width), str(height),
                 str(self.framerate), count_file], stdout=subprocess.DEVNULL), count_file))
        ids = node_ids(names)
        if ids is None:
            log("the streams did not appear in PipeWire")
            return dbus.UInt32(2), dbus.Dictionary({}, signature="sv")
        streams = dbus.Array([dbus.Struct((dbus.UInt32(node), dbus.Dictionary({
            "position": dbus.Struct((dbus.Int32(x), dbus.Int32(y)), signature="ii"),
            "size": dbus.Struct((dbus.Int32(w), dbus.Int32(h)), signature="ii"),
            "source_type": dbus.UInt32(1)}, signature="sv")), signature="ua{sv}")
            for node, (_, w, h, x, y) in zip(ids, MONITORS)], signature="(ua{sv})")
        results = {"streams": streams}
        if session.persist_mode:
            results["persist_mode"] = dbus.UInt32(session.persist_mode)
            results["restore_data"] = dbus.Struct(("fotomaru-standin", dbus.UInt32(1), dbus.String("all monitors",
                                                                                                  variant_level=1)),
                                                  signature="suv")
        return dbus.UInt32(0), dbus.Dictionary(results, signature="sv")


class StandIn(ScreenCastBackend):
    def __init__(self, bus):
        super().__init__(bus, PORTAL_PATH)
        self.bus = bus
        self.sessions = {}
        self.prompts = 0
        self.refused = set()
        self.changed = {}
        self.screenshot_folder = os.environ.get("TMPDIR", "/tmp")
        self.screenshots = 0
        self.screenshot_file = ""
        self.refuse_access = False
        self.streams_started = 0
        self.refuse_cast = False
        self.silent_cast = False
        self.framerate = FRAMERATE
        self.frames_of_closed = 0
        self.work_folder = os.environ.get("TMPDIR", "/tmp")
        self.control = Control(bus, self)

    def session(self, path):
        if path not in self.sessions:
            self.sessions[path] = Session(self.bus, path, self)
        return self.sessions[path]

    def close(self, session):
        for p in session.producers:
            p.process.terminate()
        for p in session.producers:
            try:
                p.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.process.kill()
            self.frames_of_closed += p.frames_sent()
            try:
                os.remove(p.count_file)
            except OSError:
                pass
        session.producers = []
        self.sessions.pop(session.path, None)
        session.remove_from_connection()

    def stop_all(self):
        for session in list(self.sessions.values()):
            self.close(session)

    # --- properties of every interface ---
    def properties(self, interface):
        if interface == SCREENCAST:
            return {"AvailableSourceTypes": dbus.UInt32(1), "AvailableCursorModes": dbus.UInt32(1 | 2),
                    "version": dbus.UInt32(4)}
        if interface in (SHORTCUTS, ACCESS):
            return {"version": dbus.UInt32(1)}
        if interface == SCREENSHOT:
            return {"version": dbus.UInt32(2)}
        return {}

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.properties(interface), signature="sv")

    # --- GlobalShortcuts ---
    def answer(self, session):
        return dbus.Array([dbus.Struct((sid, dbus.Dictionary({
            "description": props.get("description", ""),
            "trigger_description": props.get("trigger_description", "")}, signature="sv")), signature="sa{sv}")
            for sid, props in session.shortcuts.items()], signature="(sa{sv})")

    @dbus.service.method(SHORTCUTS, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.session(session_handle)
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(SHORTCUTS, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        session = self.session(session_handle)
        session.shortcuts = {}
        for sid, props in shortcuts:
            if sid in self.refused:
                continue
            trigger = self.changed.get(sid, props.get("preferred_trigger", ""))
            session.shortcuts[str(sid)] = {"description": str(props.get("description", "")),
                                           "trigger_description": str(trigger)}
        log("BindShortcuts", session.shortcuts)
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": self.answer(session)}, signature="sv")

    @dbus.service.method(SHORTCUTS, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": self.answer(self.session(session_handle))},
                                               signature="sv")

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session_handle, shortcuts):
        pass

    # --- Screenshot and Access ---
    @dbus.service.method(SCREENSHOT, in_signature="ossa{sv}", out_signature="ua{sv}")
    def Screenshot(self, handle, app_id, parent_window, options):
        if self.refuse_access:
            return dbus.UInt32(1), dbus.Dictionary({}, signature="sv")  # the user said no
        if self.screenshot_file:
            # A file that was there before the request (a desktop handing back the wrong one).
            return dbus.UInt32(0), dbus.Dictionary({"uri": "file://" + self.screenshot_file}, signature="sv")
        self.screenshots += 1
        width, height = SCREENSHOT_SIZE
        path = os.path.join(self.screenshot_folder, "standin-screenshot-%d.png" % self.screenshots)
        with open(path, "wb") as f:
            f.write(png_bytes(width, height,
                              lambda x, y: QUADRANTS[(2 if y >= height // 2 else 0) + (1 if x >= width // 2 else 0)]))
        return dbus.UInt32(0), dbus.Dictionary({"uri": "file://" + path}, signature="sv")

    @dbus.service.method(SCREENSHOT, in_signature="ossa{sv}", out_signature="ua{sv}")
    def PickColor(self, handle, app_id, parent_window, options):
        return dbus.UInt32(2), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(ACCESS, in_signature="osssssa{sv}", out_signature="ua{sv}")
    def AccessDialog(self, handle, app_id, parent_window, title, subtitle, body, options):
        return dbus.UInt32(1 if self.refuse_access else 0), dbus.Dictionary({}, signature="sv")


class Control(dbus.service.Object):
    """What tests ask of the stand-in desktop."""
    def __init__(self, bus, portal):
        super().__init__(bus, "/org/fotomaru/StandIn")
        self.portal = portal

    @dbus.service.method(CONTROL, in_signature="s", out_signature="u")
    def Activate(self, shortcut_id):
        """Presses a shortcut: Activated then Deactivated in every session that bound it."""
        count = 0
        stamp = dbus.UInt64(int(time.monotonic() * 1000))
        for session in list(self.portal.sessions.values()):
            if shortcut_id in session.shortcuts:
                self.portal.Activated(dbus.ObjectPath(session.path), shortcut_id, stamp, {})
                self.portal.Deactivated(dbus.ObjectPath(session.path), shortcut_id, stamp, {})
                count += 1
        return dbus.UInt32(count)

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="")
    def ChangeTrigger(self, shortcut_id, trigger):
        """The user gives a shortcut another combination in the desktop's settings."""
        self.portal.changed[shortcut_id] = trigger
        for session in list(self.portal.sessions.values()):
            if shortcut_id in session.shortcuts:
                session.shortcuts[shortcut_id]["trigger_description"] = trigger
                self.portal.ShortcutsChanged(dbus.ObjectPath(session.path), self.portal.answer(session))

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def RefuseShortcut(self, shortcut_id):
        """Later bindings leave this shortcut out."""
        self.portal.refused.add(shortcut_id)

    @dbus.service.method(CONTROL, in_signature="", out_signature="u")
    def StopSharing(self):
        """The user stops the sharing from the desktop's indicator: every
        session with streams ends, and the front end tells its program."""
        count = 0
        for session in list(self.portal.sessions.values()):
            if session.producers:
                session.Closed()
                self.portal.close(session)
                count += 1
        return dbus.UInt32(count)

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def SilentScreenCast(self, silent):
        """Later sessions name a stream that never sends a frame."""
        self.portal.silent_cast = bool(silent)

    @dbus.service.method(CONTROL, in_signature="u", out_signature="")
    def SetFramerate(self, rate):
        """Later sessions stream this many frames a second."""
        self.portal.framerate = max(1, int(rate))

    @dbus.service.method(CONTROL, in_signature="", out_signature="t")
    def FramesSent(self):
        """Frames every monitor stream has sent since the stand-in started."""
        return dbus.UInt64(self.portal.frames_of_closed + sum(
            p.frames_sent() for session in self.portal.sessions.values() for p in session.producers))

    @dbus.service.method(CONTROL, in_signature="", out_signature="at")
    def StreamFrames(self):
        """Frames each monitor's stream of the newest session has sent, in the
        order of Monitors (empty while no session streams)."""
        live = [session for session in self.portal.sessions.values() if session.producers]
        return dbus.Array([dbus.UInt64(p.frames_sent()) for p in (live[-1].producers if live else [])],
                          signature="t")

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def Reset(self):
        self.portal.screenshot_file = ""
        self.portal.refuse_access = False
        self.portal.framerate = FRAMERATE
        self.portal.silent_cast = False
        self.portal.refuse_cast = False
        self.portal.refused.clear()
        self.portal.changed.clear()

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def RefuseScreenCast(self, refuse):
        """The user answers the sharing question with no."""
        self.portal.refuse_cast = bool(refuse)

    @dbus.service.method(CONTROL, in_signature="", out_signature="u")
    def Prompts(self):
        """How often the desktop would have asked the user which monitors to share."""
        return dbus.UInt32(self.portal.prompts)

    @dbus.service.method(CONTROL, in_signature="", out_signature="a(siiii)")
    def Monitors(self):
        return dbus.Array([dbus.Struct(m, signature="siiii") for m in MONITORS], signature="(siiii)")

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def SetScreenshotFolder(self, folder):
        self.portal.screenshot_folder = folder

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def ReturnScreenshotFile(self, path):
        """Later screenshots hand back this existing file (empty: a new file each time)."""
        self.portal.screenshot_file = str(path)

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def RefuseAccess(self, refuse):
        """The user answers the desktop's "allow screenshots?" question with no."""
        self.portal.refuse_access = bool(refuse)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = StandIn(bus)
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()

    def stop(*_):
        portal.stop_all()
        loop.quit()
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, stop)
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGINT, stop)
    log("ready as", name.get_name())
    loop.run()


if __name__ == "__main__":
    main()
