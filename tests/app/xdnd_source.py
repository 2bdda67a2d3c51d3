#!/usr/bin/python3
"""A minimal XDND drag source (freedesktop XDND protocol, version 5).

Drags the given data over a target window at a point and drops it there if the target
accepts. Prints "accepted <action>" or "refused" and exits 0 when the drop finished, 3 when
the target refused, 1 on a time-out.

Usage: xdnd_source.py WINDOW X Y MIME-TYPE DATA
  WINDOW: the target's client window id; X, Y: a point in it; DATA: the bytes offered
  ("\\r\\n" separated for text/uri-list; percent escapes pass as written).
"""
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event

DEADLINE_SECONDS = 20


def main():
    target_id = int(sys.argv[1], 0)
    x, y = int(sys.argv[2]), int(sys.argv[3])
    mime = sys.argv[4]
    payload = sys.argv[5].encode("utf-8", "surrogateescape")

    d = display.Display()
    screen = d.screen()
    atom = lambda name: d.intern_atom(name)
    XdndAware, XdndSelection = atom("XdndAware"), atom("XdndSelection")
    XdndEnter, XdndPosition, XdndStatus = atom("XdndEnter"), atom("XdndPosition"), atom("XdndStatus")
    XdndLeave, XdndDrop, XdndFinished = atom("XdndLeave"), atom("XdndDrop"), atom("XdndFinished")
    XdndActionCopy, TARGETS = atom("XdndActionCopy"), atom("TARGETS")
    mime_atom = atom(mime)

    target = d.create_resource_object("window", target_id)
    aware = target.get_full_property(XdndAware, Xatom.ATOM)
    if aware is None:
        print("target is not XdndAware")
        return 1
    version = min(5, aware.value[0])

    source = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth)
    source.set_selection_owner(XdndSelection, X.CurrentTime)
    origin = screen.root.translate_coords(target, 0, 0)
    root_x, root_y = origin.x + x, origin.y + y

    def send(message_type, data):
        ev = event.ClientMessage(window=target, client_type=message_type,
                                 data=(32, (data + [0] * 5)[:5]))
        target.send_event(ev)
        d.flush()

    def answer_selection(ev):
        prop = ev.property if ev.property != X.NONE else ev.target
        if ev.target == mime_atom:
            ev.requestor.change_property(prop, mime_atom, 8, payload)
        elif ev.target == TARGETS:
            ev.requestor.change_property(prop, Xatom.ATOM, 32, [mime_atom])
        else:
            prop = X.NONE
        notify = event.SelectionNotify(time=ev.time, requestor=ev.requestor,
                                       selection=ev.selection, target=ev.target, property=prop)
        ev.requestor.send_event(notify)
        d.flush()

    # Waits for a client message of `kind`, answering data requests meanwhile.
    def wait_for(kind):
        end = time.monotonic() + DEADLINE_SECONDS
        while time.monotonic() < end:
            while d.pending_events():
                ev = d.next_event()
                if ev.type == X.SelectionRequest:
                    answer_selection(ev)
                elif ev.type == X.ClientMessage and ev.client_type == kind:
                    return ev
            time.sleep(0.005)
        return None

    send(XdndEnter, [source.id, version << 24, mime_atom, 0, 0])
    send(XdndPosition, [source.id, 0, (root_x << 16) | root_y, X.CurrentTime, XdndActionCopy])
    status = wait_for(XdndStatus)
    if status is None:
        print("no XdndStatus")
        return 1
    accepted = status.data[1][1] & 1
    if not accepted:
        send(XdndLeave, [source.id, 0, 0, 0, 0])
        print("refused")
        return 3
    action = d.get_atom_name(status.data[1][4]) if status.data[1][4] else "none"
    send(XdndDrop, [source.id, 0, X.CurrentTime, 0, 0])
    if wait_for(XdndFinished) is None:
        print("no XdndFinished")
        return 1
    print("accepted", action)
    return 0


if __name__ == "__main__":
    sys.exit(main())
