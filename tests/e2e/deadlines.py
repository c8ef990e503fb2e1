"""Time limits for the boots (or launches) of one run of a machine that
allow for a loaded machine: a boot's limit is a generous floor for its size,
and grows with the slowest boot seen so far, scaled to its size; it never
passes the ceiling. A boot that hits its limit on a machine that slowed down
is then booted once more by the runner, with a limit that has grown."""

import threading


class Deadlines:
    # A boot's own start counts as this many items of its work.
    START_ITEMS = 10
    # The slowest pace seen so far, with this much room.
    ROOM = 3

    def __init__(self, floor, per_item, ceiling):
        self.floor = floor
        self.per_item = per_item
        self.ceiling = ceiling
        self.pace = 0.0
        self.slowest = 0.0
        self.lock = threading.Lock()

    def limit(self, items):
        """Seconds for a boot of `items` items."""
        with self.lock:
            grown = self.ROOM * self.pace * (items + self.START_ITEMS)
        return int(min(self.ceiling, max(self.floor + self.per_item * items, grown)))

    def seen(self, seconds, items):
        """A boot of `items` items took `seconds`."""
        with self.lock:
            self.pace = max(self.pace, seconds / (items + self.START_ITEMS))
            self.slowest = max(self.slowest, seconds)
