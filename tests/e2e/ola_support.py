"""The OLA daemon (Debian package ola) as the Art-Net controller of the bridge's
tests, in a network namespace of the test's own that has nothing but the
loopback interface, so no packet of it can leave this host.

OLA's Art-Net plugin is bound to 127.0.0.1 with every other plugin disabled, no
web server and no DNS-SD. Its socket listens on port 6454 of every address and
its ArtPoll leaves for 127.0.0.1:6454 (the loopback interface has no broadcast
address). On one host that poll would come back to OLA itself, so one nftables
rule of the namespace stands in for the wire between two machines: packets of
the olad user from port 6454 to 127.0.0.1:6454 go to 127.0.0.2:6454, where the
bridge listens. The bridge answers the poll unicast to 127.0.0.1:6454 and OLA
then sends ArtDmx unicast to the node that answered, 127.0.0.2.

Programs are started inside the namespace by switching this thread into it
(setns) around the start; they keep it, and so stay on its loopback."""

import contextlib
import ctypes
import os
import pwd
import shutil
import subprocess
import tempfile
import time

import harness

SLOW = harness.SLOW
NODE = "127.0.0.2"
CLONE_NEWNET = 0x40000000
TOOLS = ("unshare", "nft", "ip", "setpriv", "olad", "ola_dev_info", "ola_patch", "ola_artnet", "ola_set_dmx",
         "ola_streaming_client")
# Every plugin this OLA build has but Art-Net; each is switched off by its file.
OTHER_PLUGINS = ("dummy", "e131", "espnet", "ftdidmx", "gpio", "karate", "kinet", "milinst", "opendmx",
                 "openpixelcontrol", "osc", "pathport", "renard", "sandnet", "shownet", "spi", "stageprofi",
                 "uartdmx", "usbdmx", "usbserial")
ARTNET_CONF = """always_broadcast = false
enabled = true
ip = 127.0.0.1
long_name = e2e OLA controller
net = 0
output_ports = 4
short_name = e2e OLA
subnet = %(subnet)d
use_limited_broadcast = false
use_loopback = true
"""
RULES = """table ip rig {
  chain untracked {
    type filter hook output priority raw; policy accept;
    meta skuid %(uid)d udp sport 6454 udp dport 6454 ip daddr 127.0.0.1 notrack
  }
  chain to_node {
    type route hook output priority mangle; policy accept;
    meta skuid %(uid)d udp sport 6454 udp dport 6454 ip daddr 127.0.0.1 ip daddr set %(node)s
  }
}
"""

_libc = ctypes.CDLL(None, use_errno=True)


def _setns(fd):
    if _libc.setns(fd, CLONE_NEWNET) != 0:
        err = ctypes.get_errno()
        raise OSError(err, "setns: " + os.strerror(err))


def missing_tools():
    return [t for t in TOOLS if shutil.which(t) is None]


class Rig:
    """The namespace, its rule and an olad run in it."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="velora-ola-")
        os.chmod(self.dir, 0o755)  # olad runs as its own user and must read its configuration
        self.uid = pwd.getpwnam("olad").pw_uid
        self.config = os.path.join(self.dir, "config")
        os.mkdir(self.config)
        for name in OTHER_PLUGINS:
            with open(os.path.join(self.config, "ola-%s.conf" % name), "w") as f:
                f.write("enabled = false\n")
        self._write_artnet_conf(0)
        rules = os.path.join(self.dir, "rig.nft")
        with open(rules, "w") as f:
            f.write(RULES % {"uid": self.uid, "node": NODE})
        self.holder = subprocess.Popen(
            ["unshare", "--net", "sh", "-c", "ip link set lo up && nft -f %s && echo ready && exec sleep 3600" % rules],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.holder.stdout.readline().strip()
        if line != "ready":
            self.holder.wait()
            raise AssertionError("the test's network namespace could not be made: " + self.holder.stderr.read())
        self.ns_fd = os.open("/proc/%d/ns/net" % self.holder.pid, os.O_RDONLY)
        self.home_fd = os.open("/proc/thread-self/ns/net", os.O_RDONLY)
        self.olad = None
        self.log_path = os.path.join(self.dir, "olad.log")

    def _write_artnet_conf(self, subnet):
        with open(os.path.join(self.config, "ola-artnet.conf"), "w") as f:
            f.write(ARTNET_CONF % {"subnet": subnet})
        for name in os.listdir(self.config) + [""]:
            os.chown(os.path.join(self.config, name), self.uid, -1)

    @contextlib.contextmanager
    def inside(self):
        """Processes and sockets made in this block live in the namespace."""
        _setns(self.ns_fd)
        try:
            yield
        finally:
            _setns(self.home_fd)

    def start_olad(self, subnet=0):
        """olad with its Art-Net ports on that sub-net: OLA universe u of a port is
        Art-Net port-address subnet * 16 + u % 16 (net 0). It polls once at start."""
        self._write_artnet_conf(subnet)
        self._log = open(self.log_path, "a")
        with self.inside():
            self.olad = subprocess.Popen(
                ["setpriv", "--reuid=olad", "--regid=nogroup", "--clear-groups", "olad", "-c", self.config,
                 "--no-http", "--no-register-with-dns-sd", "-l", "3"], stdout=self._log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 15 * SLOW
        while time.monotonic() < deadline:
            r = self.run("ola_dev_info", check=False)
            if r.returncode == 0 and "ArtNet [127.0.0.1]" in r.stdout:
                devices = [line for line in r.stdout.splitlines() if line.startswith("Device ")]
                if len(devices) != 1:
                    raise AssertionError("olad runs more plugins than Art-Net: %r" % devices)
                return
            if self.olad.poll() is not None:
                break
            time.sleep(0.2)
        raise AssertionError("olad never offered its Art-Net device:\n" + self.log())

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def run(self, *args, check=True, stdin=None):
        """One OLA client run in the namespace."""
        with self.inside():
            r = subprocess.run(list(args), input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               timeout=20 * SLOW)
        if check and r.returncode != 0:
            raise AssertionError("%r failed (%d): %s%s" % (args, r.returncode, r.stdout, r.stderr))
        return r

    def start(self, *args):
        """A client left running in the namespace, its input a text pipe."""
        with self.inside():
            return subprocess.Popen(list(args), stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, text=True)

    def artnet_device(self):
        """The device number of OLA's Art-Net device."""
        for line in self.run("ola_dev_info").stdout.splitlines():
            if line.startswith("Device ") and "ArtNet" in line:
                return int(line.split()[1].rstrip(":"))
        raise AssertionError("no Art-Net device in ola_dev_info")

    def wait_node(self, universe, timeout=10):
        """Waits until OLA lists the bridge as a node of that universe."""
        deadline = time.monotonic() + timeout * SLOW
        out = ""
        while time.monotonic() < deadline:
            out = self.run("ola_artnet", "-d", str(self.artnet_device()), "-u", str(universe), check=False).stdout
            if NODE in out:
                return
            time.sleep(0.2)
        raise AssertionError("OLA never listed %s for universe %d: %r" % (NODE, universe, out))

    def stop_olad(self):
        if self.olad is None:
            return
        self.olad.terminate()
        try:
            self.olad.wait(timeout=10 * SLOW)
        except subprocess.TimeoutExpired:
            self.olad.kill()
            self.olad.wait()
        self._log.close()
        self.olad = None

    def close(self):
        self.stop_olad()
        self.holder.kill()
        self.holder.wait()
        self.holder.stdout.close()
        self.holder.stderr.close()
        os.close(self.ns_fd)
        os.close(self.home_fd)
        shutil.rmtree(self.dir, ignore_errors=True)
