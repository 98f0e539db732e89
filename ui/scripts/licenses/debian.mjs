// The Debian packages that hold the native libraries the executable links or embeds, with the
// licence of each from its copyright file.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, realpathSync } from 'node:fs';
import path from 'node:path';
import { normalizeLicenseName, splitLicenseExpression } from './license-names.mjs';

/** @typedef {import('./fragment.mjs').Package} Package */
/** @typedef {import('./fragment.mjs').LicensePart} LicensePart */

/** @param {string[]} args */
function dpkgQuery(args) {
  try {
    return execFileSync('dpkg-query', args, {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    });
  } catch (error) {
    // Some of several names unknown: the answer still lists the others.
    const partial = /** @type {{ stdout?: string }} */ (error).stdout;
    if (typeof partial === 'string') return partial;
    throw error;
  }
}

/**
 * The package that installed each file, asked of dpkg at once. Libraries are followed to
 * their real file first (the development symlink belongs to the -dev package, the library to
 * the run-time one); with a merged /usr, dpkg may know the file under /lib rather than
 * /usr/lib.
 * @param {string[]} files
 * @returns {string[]} one package name per file
 */
export function owningPackages(files) {
  const candidates = files.map((file) => {
    if (!existsSync(file)) throw new Error(`${file} is missing`);
    const real = realpathSync(file);
    return [...new Set([real, real.replace(/^\/usr\/(lib|bin|sbin)\//, '/$1/'), file])];
  });
  /** @type {Map<string, string>} */
  const owners = new Map();
  const answer = dpkgQuery(['--search', ...new Set(candidates.flat())]);
  for (const line of answer.split('\n')) {
    const at = line.indexOf(': ');
    if (at < 0) continue;
    const name = line.slice(0, at).split(', ')[0]?.replace(/:.*$/, '') ?? '';
    owners.set(line.slice(at + 2), name);
  }
  return candidates.map((names, index) => {
    const owner = names.map((name) => owners.get(name)).find(Boolean);
    if (!owner) throw new Error(`no Debian package holds ${files[index]}`);
    return owner;
  });
}

/**
 * The paragraphs of a copyright file in Debian's machine-readable format, each a map of field
 * name (lower case) to value with its continuation lines (" ." standing for an empty line).
 * @param {string} text
 */
export function parseCopyrightParagraphs(text) {
  /** @type {Map<string, string>[]} */
  const paragraphs = [];
  /** @type {Map<string, string> | null} */
  let current = null;
  let field = '';
  for (const line of text.split('\n')) {
    if (line.trim() === '') {
      current = null;
      continue;
    }
    if (/^\s/.test(line)) {
      if (current && field) {
        const content = line.trim() === '.' ? '' : line.replace(/^\s/, '');
        current.set(field, `${current.get(field)}\n${content}`);
      }
      continue;
    }
    const colon = line.indexOf(':');
    if (colon < 0) continue;
    if (!current) {
      current = new Map();
      paragraphs.push(current);
    }
    field = line.slice(0, colon).trim().toLowerCase();
    current.set(field, line.slice(colon + 1).trim());
  }
  return paragraphs;
}

/**
 * The licences of a package from its copyright file: in the machine-readable format, those of
 * the paragraph for all files ("Files: *"), each with its text from its own License paragraph
 * (or the inline one), followed by the common licence the text points to; in the older free
 * format, one licence named after the package whose text is the whole file.
 * @param {string} packageName
 * @param {string} text
 * @param {(name: string) => string | null} commonLicense the text of /usr/share/common-licenses/<name>
 * @returns {LicensePart[]}
 */
export function licensesFromCopyright(packageName, text, commonLicense) {
  if (!/^Format:/m.test(text.split('\n\n')[0] ?? '')) {
    return [{ name: `LicenseRef-${packageName}`, text }];
  }
  const paragraphs = parseCopyrightParagraphs(text);
  const filesParagraphs = paragraphs.filter((p) => p.has('files') && p.has('license'));
  const main =
    filesParagraphs.find((p) => (p.get('files') ?? '').split(/\s+/).includes('*')) ??
    filesParagraphs[0];
  if (!main) throw new Error(`${packageName}: the copyright file names no licence`);
  const [expression = '', ...inline] = (main.get('license') ?? '').split('\n');
  const standalone = new Map();
  for (const p of paragraphs) {
    if (p.has('files') || !p.has('license')) continue;
    const [name = '', ...body] = (p.get('license') ?? '').split('\n');
    standalone.set(name.trim().toLowerCase(), body.join('\n'));
  }
  const names = splitLicenseExpression(expression);
  return names.map((name) => {
    let body = standalone.get(name.toLowerCase()) ?? (names.length === 1 ? inline.join('\n') : '');
    const pointer = /\/usr\/share\/common-licenses\/([\w.+-]+?)\.?(?:\s|$|['"’])/.exec(body);
    const common = pointer?.[1] ? commonLicense(pointer[1]) : null;
    if (common) body = `${body.trim()}\n\n${common}`;
    if (body.trim() === '') {
      throw new Error(`${packageName}: no text for its licence ${name} in its copyright file`);
    }
    return { name: normalizeLicenseName(name), text: body };
  });
}

/** @param {string} name */
function readCommonLicense(name) {
  const file = path.join('/usr/share/common-licenses', name);
  return existsSync(file) ? readFileSync(file, 'utf8') : null;
}

/**
 * One package for each Debian package holding one of the files.
 * @param {string[]} files
 * @returns {Package[]}
 */
export function debianPackages(files) {
  const names = [...new Set(owningPackages(files))];
  /** @type {Map<string, string>} */
  const versions = new Map();
  for (const line of dpkgQuery(['--showformat=${Package}\t${Version}\n', '--show', ...names]).split(
    '\n',
  )) {
    const [name = '', version = ''] = line.split('\t');
    versions.set(name, version);
  }
  return names.map((name) => {
    const version = versions.get(name);
    if (!version) throw new Error(`${name}: dpkg knows no installed version`);
    const copyright = path.join('/usr/share/doc', name, 'copyright');
    if (!existsSync(copyright)) throw new Error(`${name}: no copyright file at ${copyright}`);
    return {
      name,
      version,
      licenses: licensesFromCopyright(name, readFileSync(copyright, 'utf8'), readCommonLicense),
    };
  });
}
