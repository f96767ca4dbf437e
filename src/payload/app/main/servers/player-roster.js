"use strict";

// Owns reading who is online from a server's console: joins, leaves, kicks, name changes and the list command's answer.

const { serverMessage } = require("./console-lines");

// What the game lets in: Java edition names, any name in offline mode (홍길동), Bedrock players with
// their prefix (.BedrockKim). Never blanks, control or format characters or ';', so a name stays one
// argument of a command; nor the brackets and commas of chat, "[Server]" and the list's separators.
const NAME = "[^\\s;,<>\\[\\]\\p{C}]{1,16}";
const PLAYER_NAME = new RegExp(`^${NAME}$`, "u");
const JOINED = new RegExp(`^(${NAME})(?: \\(formerly known as (${NAME})\\))? joined the game$`, "u");
const LOGGED_IN = new RegExp(`^(${NAME}) ?\\[/[^\\]]*\\] logged in with entity id \\d+`, "u");
const LEFT = new RegExp(`^(${NAME}) (?:left the game|lost connection: .*)$`, "u");
const KICKED = new RegExp(`^Kicked (?:player )?(${NAME})(?:[:.]| from the game|$)`, "u");
// 1.13 and later answer on one line; earlier versions put the names on the next line.
const LIST = /^There are (\d+) ?(?:of a max(?: of)? |\/)(\d+) players online:(.*)$/;
const NAME_LIST = new RegExp(`^(?:${NAME}(?:, ${NAME})*)?$`, "u");

/** A player's name as the user gave it, or why it cannot be one. @param {unknown} value */
function playerNameArg(value) {
  const name = typeof value === "string" ? value.trim() : "";
  if (!PLAYER_NAME.test(name)) throw new Error("플레이어 닉네임은 16자 이내여야 하고 빈칸, 제어 문자, 세미콜론(;)을 쓸 수 없습니다.");
  return name;
}

/** Who is online on one server, as its console tells it. */
class Roster {
  constructor() {
    /** Lower-case name -> name as shown. @type {Map<string, string>} */
    this.online = new Map();
    this.namesOnNextLine = false;
  }

  /** @param {string} name */
  add(name) {
    this.online.set(name.toLowerCase(), name);
  }

  /** @param {string} name */
  remove(name) {
    this.online.delete(name.toLowerCase());
  }

  /** @param {string} text names separated by commas */
  replaceWith(text) {
    this.online.clear();
    for (const part of text.split(",")) {
      const name = part.trim();
      if (PLAYER_NAME.test(name)) this.add(name);
    }
  }

  /** @param {string} line a console line as the server wrote it */
  read(line) {
    const message = serverMessage(line);
    if (message === null) return;
    if (this.namesOnNextLine) {
      this.namesOnNextLine = false;
      if (NAME_LIST.test(message.trim())) {
        this.replaceWith(message);
        return;
      }
    }
    let m;
    if ((m = JOINED.exec(message))) {
      if (m[2]) this.remove(m[2]);
      this.add(m[1]);
    } else if ((m = LOGGED_IN.exec(message))) this.add(m[1]);
    else if ((m = LEFT.exec(message)) || (m = KICKED.exec(message))) this.remove(m[1]);
    else if ((m = LIST.exec(message))) {
      if (m[3].trim() || m[1] === "0") this.replaceWith(m[3]);
      else this.namesOnNextLine = true;
    }
  }

  names() {
    return [...this.online.values()].sort((a, b) => a.localeCompare(b));
  }
}

module.exports = { PLAYER_NAME, playerNameArg, Roster };
