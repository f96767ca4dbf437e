// The window's script: fills the pages from the main process's state and sends the user's actions.

import { showPage } from "./navigation.js";
import { tick } from "./refresh.js";
// Each page joins the navigation's table as it loads.
import "./header.js";
import "./servers-page.js";
import "./create-page.js";
import "./console-page.js";
import "./players-page.js";
import "./settings-page.js";
import "./mods-page.js";
import "./files-page.js";
import "./backups-page.js";
import "./network-page.js";
import "./hosting-page.js";

showPage("servers");
tick();
