"""A screen reader's side of the accessibility bus, for the window tests: it
follows one program through AT-SPI as a screen reader does, asks for its
commands as assistive tools do, and writes down what it hears and how long
each answer took, one JSON object a line on stdout.

    screen_reader.py <pid> <step>...

It listens from the start to the events a screen reader follows (a name that
changes, a window or box that shows or is activated) and prints each as
    {"t": <monotonic seconds>, "event": <type>, "role": <role>, "name": <name>, "detail1": <n>}
with the source's role and name read back when the event arrives, as a screen
reader reads them to speak them. Then it runs the steps in turn:

    press:<name>          waits for a showing button of that name and asks for
                          its "press" action: {"asked": "press:<name>"}, and
                          once the program answered
                          {"answered": "press:<name>", "seconds": ...}; the
                          next step does not wait for the answer
    toggle:<list>:<n>     asks for the "toggle" action of entry n of the list of
                          that name (which chooses it), likewise:
                          {"asked"/"answered": "toggle:<list>:<n>"}
    await:<title>         waits for a showing window of that title: {"window": title}
    key:<code>[+<code>...]  a key by its X key code, or a chord (the keys held
                          in turn and let go in reverse), through the registry
                          (XTest), as from the keyboard: {"key": codes}
    follow:<title>        reads the status line every 0.3 s until a showing
                          window of that title is there, each read as
                          {"t": ..., "read": text, "seconds": ...}; then
                          {"t": ..., "box": title, "text": what it says}.
                          With "-" for the title, until no window of the
                          program shows: then {"t": ..., "gone": true}
    answer:<title>:<button>  asks for the "press" action of the button of that
                          showing window, as press: does
    wait:<seconds>        goes on listening that long
    listen:keys           from then on also follows the keys typed in the
                          program, as a screen reader does to catch its own
                          commands (the program's accessibility bridge asks
                          the registry about each, and the registry asks its
                          key listeners); none is kept from the program:
                          {"t": ..., "key-heard": <key's text>, "pressed": <bool>}

and ends with {"done": true} once every call asked was answered. A step that
cannot be done prints {"error": why} and ends the client with status 1. The time limit of a call
to the program is raised to two minutes, so a program that holds its answer
is timed, not given up on.
"""
import json
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

EVENTS = (
    "object:property-change:accessible-name",
    "object:state-changed:showing",
    "object:text-changed:insert",
    "object:announcement",
    "window:activate",
    "window:create",
)


# Types a key, or a chord (the keys pressed in turn and let go in reverse),
# by their X key codes, through the registry (XTest), as from the keyboard.
TYPIST = """
import sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
keys = [int(k, 0) for k in sys.argv[1:]]
for key in keys:
    Atspi.generate_keyboard_event(key, None, Atspi.KeySynthType.PRESS)
for key in reversed(keys):
    Atspi.generate_keyboard_event(key, None, Atspi.KeySynthType.RELEASE)
"""


def say(**record):
    print(json.dumps(record, ensure_ascii=False), flush=True)


def pump(seconds):
    """Lets the events that came meanwhile reach their listeners."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def fresh(node):
    # A name asked for is asked of the program, never taken from what
    # libatspi kept of an earlier answer.
    node.clear_cache()
    return node


def application(pid, wait=20.0):
    end = time.monotonic() + wait
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                return app
        pump(0.2)
    return None


def descendants(node, depth=0):
    yield node
    if depth > 12 or node.get_role() in (Atspi.Role.COMBO_BOX, Atspi.Role.LIST, Atspi.Role.TREE,
                                         Atspi.Role.TREE_TABLE, Atspi.Role.LIST_BOX):
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from descendants(child, depth + 1)


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def window_titled(app, title):
    for i in range(fresh(app).get_child_count()):
        window = app.get_child_at_index(i)
        if window is not None and fresh(window).get_name() == title and showing(window):
            return window
    return None


def any_window_showing(app):
    for i in range(fresh(app).get_child_count()):
        window = app.get_child_at_index(i)
        if window is not None and showing(fresh(window)):
            return True
    return False


def wait_for_window(app, title, wait):
    end = time.monotonic() + wait
    while time.monotonic() < end:
        window = window_titled(app, title)
        if window is not None:
            return window
        pump(0.1)
    return None


def button(app, name, wait=20.0):
    end = time.monotonic() + wait
    while time.monotonic() < end:
        for i in range(fresh(app).get_child_count()):
            window = app.get_child_at_index(i)
            if window is None or not showing(window):
                continue
            for node in descendants(window):
                if node.get_role() in (Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON) \
                        and fresh(node).get_name() == name and showing(node):
                    return node
        pump(0.1)
    return None


class Calls:
    """The actions asked of the program (a button's "press", a list entry's
    "toggle"), each a call on the accessibility bus sent without waiting for
    its answer, as a screen reader whose call is held must not be taken for
    one that did not ask: the steps after it go on meanwhile, and its answer
    is written down when it comes,
    {"t": <when asked>, "answered": what, "seconds": how long the call took}."""

    def __init__(self):
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                    GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self.waiting = 0

    def ask(self, node, interface, method, index, what):
        start = time.monotonic()

        def answered(bus, result):
            self.waiting -= 1
            record = {"t": start, "answered": what}
            try:
                bus.call_finish(result)
            except GLib.Error as error:
                record["error"] = str(error)
            record["seconds"] = time.monotonic() - start
            say(**record)

        self.waiting += 1
        self.bus.call(node.app.bus_name, node.path, interface, method, GLib.Variant("(i)", (index,)),
                      GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 120000, None, answered)
        say(t=start, asked=what)

    def act(self, node, name, what):
        action = node.get_action_iface()
        index = next((i for i in range(action.get_n_actions()) if action.get_action_name(i).lower() == name),
                     None)
        if index is None:
            raise RuntimeError("no %s action on %r" % (name, node.get_name()))
        self.ask(node, "org.a11y.atspi.Action", "DoAction", index, what)

    def press(self, node):
        self.act(node, "press", "press:" + node.get_name())

    def finish(self, wait):
        end = time.monotonic() + wait
        while self.waiting > 0 and time.monotonic() < end:
            pump(0.05)


def status_line(app):
    for node in descendants(app):
        if node.get_role() == Atspi.Role.STATUS_BAR:
            for i in range(node.get_child_count()):
                child = node.get_child_at_index(i)
                if child is not None and child.get_role() == Atspi.Role.LABEL:
                    return child
    return None


def box_text(window):
    """What a box says: its labels' names, as a screen reader reads a box."""
    texts = [fresh(n).get_name() for n in descendants(window) if n.get_role() == Atspi.Role.LABEL]
    return "\n".join(t for t in texts if t)


def main():
    pid = int(sys.argv[1])
    steps = sys.argv[2:]
    Atspi.set_timeout(120000, 120000)

    def heard(event):
        record = {"t": time.monotonic(), "event": event.type, "detail1": event.detail1}
        try:
            source = event.source
            record["role"] = source.get_role_name()
            record["name"] = fresh(source).get_name()
        except GLib.Error as error:
            record["error"] = str(error)
        say(**record)

    listener = Atspi.EventListener.new(heard)
    for kind in EVENTS:
        listener.register(kind)

    app = application(pid)
    if app is None:
        say(error="no program with process %d on the accessibility bus" % pid)
        return 1
    line = status_line(app)
    if line is None:
        say(error="no status line in the program's window")
        return 1
    calls = Calls()
    say(t=time.monotonic(), ready=True)

    for step in steps:
        kind, _, argument = step.partition(":")
        if kind == "press":
            node = button(app, argument)
            if node is None:
                say(error="no showing button named %r" % argument)
                return 1
            calls.press(node)
        elif kind == "toggle":
            name, _, index = argument.rpartition(":")
            lists = [n for n in descendants(app) if n.get_role() in (Atspi.Role.LIST, Atspi.Role.LIST_BOX)
                     and fresh(n).get_name() == name]
            entry = lists[0].get_child_at_index(int(index)) if lists else None
            if entry is None:
                say(error="no entry %s in a list named %r" % (index, name))
                return 1
            calls.act(entry, "toggle", "toggle:" + argument)
        elif kind == "await":
            if wait_for_window(app, argument, 20) is None:
                say(error="no window titled %r came" % argument)
                return 1
            say(t=time.monotonic(), window=argument)
        elif kind == "key":
            # Typed by a process of its own: the registry asks the key
            # listeners, this client among them, about each key before it
            # goes on, and a listener that typed it itself would be waiting
            # for the registry meanwhile.
            typist = subprocess.Popen([sys.executable, "-c", TYPIST] + argument.split("+"))
            while typist.poll() is None:
                pump(0.02)
            if typist.returncode != 0:
                say(error="the keys %s could not be typed" % argument)
                return 1
            say(t=time.monotonic(), key=argument)
        elif kind == "follow":
            end = time.monotonic() + 120
            box = None
            while box is None and time.monotonic() < end:
                start = time.monotonic()
                text = fresh(line).get_name()
                say(t=start, read=text, seconds=time.monotonic() - start)
                pump(0.3)
                if argument == "-":
                    if not any_window_showing(app):
                        say(t=time.monotonic(), gone=True)
                        break
                else:
                    box = window_titled(app, argument)
            else:
                if box is None:
                    say(error="no window titled %r came" % argument)
                    return 1
                say(t=time.monotonic(), box=argument, text=box_text(box))
        elif kind == "answer":
            title, _, name = argument.partition(":")
            window = wait_for_window(app, title, 20)
            node = None
            if window is not None:
                node = next((n for n in descendants(window)
                             if n.get_role() == Atspi.Role.PUSH_BUTTON and fresh(n).get_name() == name), None)
            if node is None:
                say(error="no button %r in a window titled %r" % (name, title))
                return 1
            calls.press(node)
        elif kind == "wait":
            pump(float(argument))
        elif kind == "listen" and argument == "keys":
            def key_heard(event):
                say(t=time.monotonic(), **{"key-heard": event.event_string,
                                           "pressed": event.type == Atspi.EventType.KEY_PRESSED_EVENT})
                return False
            # Kept for the client's life: the registry calls it until then.
            key_listener = Atspi.DeviceListener.new(key_heard)
            kinds = (1 << Atspi.EventType.KEY_PRESSED_EVENT) | (1 << Atspi.EventType.KEY_RELEASED_EVENT)
            # (The registry's answer says nothing: at-spi2-core 2.46 answers
            # false to listeners it takes.)
            Atspi.register_keystroke_listener(key_listener, None, 0, kinds, Atspi.KeyListenerSyncType.SYNCHRONOUS)
            say(t=time.monotonic(), listening="keys")
        else:
            say(error="unknown step %r" % step)
            return 1
        pump(0)
    calls.finish(120)
    pump(0.5)
    say(done=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
