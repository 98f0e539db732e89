const firstStrongIsolate = '\u2068';
const popDirectionalIsolate = '\u2069';
const isolateInitiators = new Set(['\u2066', '\u2067', '\u2068']);

// The characters of bidirectional class B: each ends a paragraph, and with it every isolate and
// embedding still open, so one inside a value would let the value's overrides run on over the
// page's own words after it.
const paragraphSeparators = new Set(['\n', '\r', '\u001c', '\u001d', '\u001e', '\u0085', '\u2029']);

/**
 * `text` as a directional isolate: whatever its own letters and controls (a right-to-left
 * override, an Arabic name, a paragraph separator), it cannot reorder the words around it. Each
 * paragraph separator of the text is shown as a space; every other character is kept. An isolate
 * the text opens and never closes is closed here, and a close it has without an opening gets
 * one, so that the final close is the one that ends the isolate begun here.
 */
export function isolate(text: string): string {
  let shown = '';
  let open = 0;
  let unopened = 0;
  for (const character of text) {
    shown += paragraphSeparators.has(character) ? ' ' : character;
    if (isolateInitiators.has(character)) open += 1;
    else if (character === popDirectionalIsolate) {
      if (open > 0) open -= 1;
      else unopened += 1;
    }
  }
  return firstStrongIsolate.repeat(1 + unopened) + shown + popDirectionalIsolate.repeat(open + 1);
}

/** A part of a translated text: the page's own words, or one value as `isolate` put it in. */
export interface TextPart {
  text: string;
  inserted: boolean;
}

/**
 * `text` cut into the page's own words and the isolates put into them, in order. The page's
 * own words hold no isolate controls and `isolate` balances those of its value, so each
 * isolate ends at the close that brings the count of open ones back to none.
 */
export function isolatedParts(text: string): TextPart[] {
  const parts: TextPart[] = [];
  let start = 0;
  let open = 0;
  const take = (end: number, inserted: boolean) => {
    if (end > start) parts.push({ text: text.slice(start, end), inserted });
    start = end;
  };
  for (let i = 0; i < text.length; i++) {
    const character = text[i]!;
    if (isolateInitiators.has(character)) {
      if (open === 0) take(i, false);
      open += 1;
    } else if (character === popDirectionalIsolate && open > 0) {
      open -= 1;
      if (open === 0) take(i + 1, true);
    }
  }
  take(text.length, open > 0);
  return parts;
}
