// The window's script: fills the pages from the main process's state and sends the user's actions.

import { showPage } from "./navigation.js";
import { tick } from "./refresh.js";
// Pages that nothing else imports still wire their own buttons.
import "./hosting-page.js";

showPage("servers");
tick();
