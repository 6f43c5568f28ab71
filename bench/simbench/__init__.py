"""The simulated machine: a disposable Wine prefix whose only drive is C:.

A template prefix is made once (wineboot, stand-in tools, safety fixes) and
copied for each machine; a machine is seeded with files, profiles, processes
and settings, runs a command as a user would, and is then examined: console
output, logs, the stand-ins' journal, registry values, running processes and a
tree diff of drive C:.
"""
from .machine import Kind, Machine, RunResult  # noqa: F401
from .template import ensure_template  # noqa: F401
