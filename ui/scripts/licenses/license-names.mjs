// Licence names as the fragment shows them: SPDX identifiers where the source uses another
// spelling of one (Debian's "Expat", "BSD-3-clause", "LGPL-2.1+"), so that one licence gets one
// section whoever packaged it.

const spellings = new Map(
  [
    'Apache-2.0',
    'BSD-2-Clause',
    'BSD-3-Clause',
    'ISC',
    'MIT',
    'MPL-1.1',
    'MPL-2.0',
    'Zlib',
    'curl',
    'Unicode-DFS-2016',
    'Unicode-3.0',
    'BSL-1.0',
    '0BSD',
    'CC0-1.0',
    'Unlicense',
    'FTL',
    'NCSA',
    'Python-2.0',
    'BlueOak-1.0.0',
  ].map((id) => [id.toLowerCase(), id]),
);
spellings.set('expat', 'MIT');
spellings.set('apache-2', 'Apache-2.0');
spellings.set('public-domain', 'public-domain');

/** @param {string} name */
export function normalizeLicenseName(name) {
  const trimmed = name.trim().replace(/\s+/g, ' ');
  const known = spellings.get(trimmed.toLowerCase());
  if (known) return known;
  const gpl = /^(A|L)?GPL-(\d)(?:\.(\d))?(\+)?$/i.exec(trimmed);
  if (gpl) {
    const [, prefix = '', major, minor = '0', later] = gpl;
    return `${prefix.toUpperCase()}GPL-${major}.${minor}-${later ? 'or-later' : 'only'}`;
  }
  return trimmed;
}

/**
 * The licences of an expression such as "(MIT OR Apache-2.0)" or Debian's "LGPL-2.1+ or
 * MPL-1.1", each once, in the order written. Choices and conjunctions both list every licence:
 * reproducing all of them covers whichever applies.
 * @param {string} expression
 */
export function splitLicenseExpression(expression) {
  const names = expression
    .replace(/[()]/g, ' ')
    .split(/\s+(?:or|and|and\/or)\s+|\s*,\s*(?:or|and)?\s*/i)
    .map((part) => part.trim())
    .filter((part) => part !== '');
  return [...new Set(names)];
}
