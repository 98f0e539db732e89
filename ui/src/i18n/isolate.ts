const firstStrongIsolate = '\u2068';
const popDirectionalIsolate = '\u2069';
const isolateInitiators = new Set(['\u2066', '\u2067', '\u2068']);

/**
 * `text` as a directional isolate: whatever its own letters and controls (a right-to-left
 * override, an Arabic name), it cannot reorder the words around it. The text keeps every
 * character; an isolate it opens and never closes is closed here, and a close it has without an
 * opening gets one, so that the final close is the one that ends the isolate begun here.
 */
export function isolate(text: string): string {
  let open = 0;
  let unopened = 0;
  for (const character of text) {
    if (isolateInitiators.has(character)) open += 1;
    else if (character === popDirectionalIsolate) {
      if (open > 0) open -= 1;
      else unopened += 1;
    }
  }
  return (
    firstStrongIsolate.repeat(1 + unopened) + text + popDirectionalIsolate.repeat(open + 1)
  );
}
