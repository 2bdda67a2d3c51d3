#!/usr/bin/python3
"""A minimal XDND drag source (freedesktop XDND protocol, version 5).

Drags each given piece of data in turn over a target window at a point and drops it there
if the target accepts. Prints one line per drag, "accepted <action>" or "refused", and exits
0 when every drag got its answer, 1 on a time-out. Every drag has a source window of its
own, and all of them stay alive and answer data requests until the last drag is done, as a
file manager does: a target may still ask a refused drag's source for its data.

Usage: xdnd_source.py WINDOW X Y MIME-TYPE DATA [MIME-TYPE DATA ...]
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
    drags = [(sys.argv[i], sys.argv[i + 1].encode("utf-8", "surrogateescape"))
             for i in range(4, len(sys.argv) - 1, 2)]

    d = display.Display()
    screen = d.screen()
    atom = lambda name: d.intern_atom(name)
    XdndAware, XdndSelection = atom("XdndAware"), atom("XdndSelection")
    XdndEnter, XdndPosition, XdndStatus = atom("XdndEnter"), atom("XdndPosition"), atom("XdndStatus")
    XdndLeave, XdndDrop, XdndFinished = atom("XdndLeave"), atom("XdndDrop"), atom("XdndFinished")
    XdndActionCopy, TARGETS = atom("XdndActionCopy"), atom("TARGETS")
    stamp = atom("_QF_XDND_TIME")

    target = d.create_resource_object("window", target_id)
    aware = target.get_full_property(XdndAware, Xatom.ATOM)
    if aware is None:
        print("target is not XdndAware")
        return 1
    version = min(5, aware.value[0])
    origin = screen.root.translate_coords(target, 0, 0)
    root_x, root_y = origin.x + x, origin.y + y

    offers = {}  # source window id -> (mime atom, payload)

    def send(message_type, data):
        ev = event.ClientMessage(window=target, client_type=message_type,
                                 data=(32, (data + [0] * 5)[:5]))
        target.send_event(ev)
        d.flush()

    def answer_selection(ev):
        prop = ev.property if ev.property != X.NONE else ev.target
        mime_atom, payload = offers.get(ev.owner.id, (None, b""))
        if mime_atom is not None and ev.target == mime_atom:
            ev.requestor.change_property(prop, mime_atom, 8, payload)
        elif mime_atom is not None and ev.target == TARGETS:
            ev.requestor.change_property(prop, Xatom.ATOM, 32, [mime_atom])
        else:
            prop = X.NONE
        notify = event.SelectionNotify(time=ev.time, requestor=ev.requestor,
                                       selection=ev.selection, target=ev.target, property=prop)
        ev.requestor.send_event(notify)
        d.flush()

    # Waits for an event that `wanted` accepts, answering data requests meanwhile.
    def wait_for(wanted):
        end = time.monotonic() + DEADLINE_SECONDS
        while time.monotonic() < end:
            while d.pending_events():
                ev = d.next_event()
                if ev.type == X.SelectionRequest:
                    answer_selection(ev)
                elif wanted(ev):
                    return ev
            time.sleep(0.005)
        return None

    def client_message(kind):
        return lambda ev: ev.type == X.ClientMessage and ev.client_type == kind

    for mime, payload in drags:
        mime_atom = atom(mime)
        source = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth,
                                           event_mask=X.PropertyChangeMask)
        offers[source.id] = (mime_atom, payload)
        # A real server time for the selection and the messages, as a source takes it from
        # the user's event: the target asks for the data with the position's time.
        source.change_property(stamp, Xatom.STRING, 8, b"")
        d.flush()
        stamped = wait_for(lambda ev: ev.type == X.PropertyNotify and ev.window == source)
        if stamped is None:
            print("no server time")
            return 1
        now = stamped.time
        source.set_selection_owner(XdndSelection, now)

        send(XdndEnter, [source.id, version << 24, mime_atom, 0, 0])
        send(XdndPosition, [source.id, 0, (root_x << 16) | root_y, now, XdndActionCopy])
        status = wait_for(client_message(XdndStatus))
        if status is None:
            print("no XdndStatus")
            return 1
        if not status.data[1][1] & 1:
            send(XdndLeave, [source.id, 0, 0, 0, 0])
            print("refused", flush=True)
            continue
        action = d.get_atom_name(status.data[1][4]) if status.data[1][4] else "none"
        send(XdndDrop, [source.id, 0, now, 0, 0])
        if wait_for(client_message(XdndFinished)) is None:
            print("no XdndFinished")
            return 1
        print("accepted", action, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
