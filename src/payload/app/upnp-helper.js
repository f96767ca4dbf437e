// Checks, opens or closes one TCP port mapping through Windows' UPnP NAT object.
// cscript //Nologo //E:JScript //U upnp-helper.js probe|add|remove <port> <ownerTag> <localIPv4>
// stdout: probe: FREE | OURS <external IP> | TAKEN; add: ADDED <external IP>; remove: REMOVED | ABSENT
// stderr (exit code): ARGS (1), NOCOM (2), NONAT (2), TAKEN (3, add), NOTOURS (3, remove), FAILED (4)
// Kept ASCII and ES3: the script host reads the file in the ANSI code page.
var args = WScript.Arguments;

function say(text) { WScript.StdOut.WriteLine(text); }
function fail(code, exitCode) { WScript.StdErr.WriteLine(code); WScript.Quit(exitCode); }

var mode = "", port = "", tag = "", ip = "";
if (args.length == 4) { mode = args.Item(0); port = args.Item(1); tag = args.Item(2); ip = args.Item(3); }
var quad = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(ip);
if (!(mode == "probe" || mode == "add" || mode == "remove") || !/^\d{1,5}$/.test(port) ||
    port < 1 || port > 65535 || tag.length == 0 || tag.length > 200 || !quad ||
    quad[1] > 255 || quad[2] > 255 || quad[3] > 255 || quad[4] > 255) {
  fail("ARGS", 1);
}
port = parseInt(port, 10);

var nat = null, maps = null;
try { nat = new ActiveXObject("HNetCfg.NATUPnP"); } catch (e) { nat = null; }
if (!nat) fail("NOCOM", 2);
// Null until the router has answered the system's own discovery.
try { maps = nat.StaticPortMappingCollection; } catch (e) { maps = null; }
if (!maps) fail("NONAT", 2);

function lookup() {
  try { return maps.Item(port, "TCP"); } catch (e) { return null; }
}
function withAddress(word, m) {
  var address = "";
  try { address = m.ExternalIPAddress || ""; } catch (e) { address = ""; }
  return address ? word + " " + address : word;
}

var found = lookup();
var ours = found != null && found.Description == tag;

if (mode == "probe") {
  say(found == null ? "FREE" : ours ? withAddress("OURS", found) : "TAKEN");
} else if (found != null && !ours) {
  fail(mode == "add" ? "TAKEN" : "NOTOURS", 3);
} else if (mode == "add") {
  var added = null;
  if (ours && found.InternalClient == ip) {
    added = found;
    try { found.Enable(true); } catch (e) { added = null; }
  } else {
    // Our own entry for an old address of this computer is replaced.
    if (ours) { try { maps.Remove(port, "TCP"); } catch (e) { } }
    try { added = maps.Add(port, "TCP", port, ip, true, tag); } catch (e) { added = null; }
  }
  if (!added) fail("FAILED", 4);
  say(withAddress("ADDED", added));
} else if (found == null) {
  say("ABSENT");
} else {
  var removed = true;
  try { maps.Remove(port, "TCP"); } catch (e) { removed = false; }
  if (!removed) fail("FAILED", 4);
  say("REMOVED");
}
