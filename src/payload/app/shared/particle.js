"use strict";

// Owns the Korean particle after a word or a number (Java 21이, Java 25가), on the window's pages and in the main process's messages.

const SYLLABLE_FIRST = 0xac00;
const SYLLABLE_LAST = 0xd7a3;
const NO_FINAL = 0;
const FINAL_RIEUL = 8;
const FINAL_OTHER = -1;

/** The final consonant of each digit as it is read: 영 일 이 삼 사 오 육 칠 팔 구. */
const DIGIT_FINAL = [FINAL_OTHER, FINAL_RIEUL, NO_FINAL, FINAL_OTHER, NO_FINAL, NO_FINAL, FINAL_OTHER, FINAL_RIEUL, FINAL_RIEUL, NO_FINAL];

/** How the word's last sound ends: no final consonant, a final ㄹ, or another one. @param {string} word */
function finalOf(word) {
  const end = word.replace(/[^0-9A-Za-z\uac00-\ud7a3]+$/, "");
  const last = end.charCodeAt(end.length - 1);
  if (last >= SYLLABLE_FIRST && last <= SYLLABLE_LAST) {
    const final = (last - SYLLABLE_FIRST) % 28;
    return final === NO_FINAL || final === FINAL_RIEUL ? final : FINAL_OTHER;
  }
  const digits = /\d+$/.exec(end);
  if (digits) {
    // A round number ends in its unit: 십, 백, 천 and 만 all end in a consonant other than ㄹ.
    const n = digits[0].replace(/^0+(?=\d)/, "");
    return n.endsWith("0") && n !== "0" ? FINAL_OTHER : DIGIT_FINAL[Number(n[n.length - 1])];
  }
  // Latin letters as Korean reads the usual loanwords: Paper 페이퍼, Vanilla 바닐라, Steam 스팀.
  const letter = end.slice(-1).toLowerCase();
  return letter === "l" ? FINAL_RIEUL : letter === "m" || letter === "n" ? FINAL_OTHER : NO_FINAL;
}

/**
 * The word with the particle that fits it; `pair` names both forms, the one after a consonant first:
 * "이/가", "을/를", "은/는", "과/와" or "으로/로" (which takes 로 after ㄹ as after a vowel).
 * @param {string} word @param {"이/가" | "을/를" | "은/는" | "과/와" | "으로/로"} pair
 */
function withParticle(word, pair) {
  const [afterConsonant, afterVowel] = pair.split("/");
  const final = finalOf(word);
  const vowelForm = final === NO_FINAL || (final === FINAL_RIEUL && afterConsonant === "으로");
  return word + (vowelForm ? afterVowel : afterConsonant);
}

module.exports = { withParticle };
