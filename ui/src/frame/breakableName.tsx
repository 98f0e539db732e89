import { Fragment, type ReactNode } from 'react';
import { isolatedParts } from '../i18n';

// A run of a name's own separators with a character of a word on either side: a blank, a
// separator or the edge of an isolate is none.
const innerSeparators = /(?<=[^\s_\-./\\\u2066-\u2069])[_\-./\\]+(?=[^\s_\-./\\\u2066-\u2069])/g;

/**
 * `name` with a line break offered after each run of its separators ("_", "-", ".", "/", "\")
 * inside one of its words, by a <wbr>, which copied text does not carry: a long name then
 * breaks at its blanks and after its separators before it breaks anywhere else. A separator
 * that ends a word offers none, so that the sign after it never starts a line; a name that
 * fits its line is drawn as it was.
 */
export function breakableName(name: string): ReactNode[] {
  const pieces: ReactNode[] = [];
  let start = 0;
  for (const { 0: run, index } of name.matchAll(innerSeparators)) {
    const end = index + run.length;
    pieces.push(name.slice(start, end), <wbr key={end} />);
    start = end;
  }
  pieces.push(name.slice(start));
  return pieces;
}

/**
 * A translated sentence whose inserted values (names, file names) break as `breakableName`
 * says, its own words as they are.
 */
export function breakableValues(sentence: string): ReactNode[] {
  return isolatedParts(sentence).map(({ text, inserted }, part) =>
    inserted ? <Fragment key={part}>{breakableName(text)}</Fragment> : text,
  );
}
