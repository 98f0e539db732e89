// The licences fragment: a self-contained English HTML document that the Licences dialog
// inserts as markup. Everything here is pure; the collecting of packages is elsewhere.

/**
 * @typedef {{ name: string, text: string }} LicensePart  one licence and its full text
 * @typedef {{ name: string, version: string, licenses: LicensePart[] }} Package
 * @typedef {{ name: string, version: string, license: string, embedding: string, text: string }} Asset
 */

const textSeparator = '\n\n=====\n\n';

/** @param {string} text */
export function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

/** The type of a package: its licences joined by " + ", in the order its metadata gives them. */
export function licenseType(/** @type {Package} */ pkg) {
  return pkg.licenses.map((part) => part.name).join(' + ');
}

/** "lic-" and the type in lower case, each run of other than letters and digits as one "-". */
export function sectionId(/** @type {string} */ type) {
  return `lic-${type.toLowerCase().replace(/[^a-z0-9]+/g, '-')}`;
}

/** Byte order of the UTF-8 texts, which is not JavaScript's order of UTF-16 units. */
export function compareBytes(/** @type {string} */ a, /** @type {string} */ b) {
  return Buffer.compare(Buffer.from(a, 'utf8'), Buffer.from(b, 'utf8'));
}

/** One row per name and version, in byte order of name, then of version. */
function uniqueRows(/** @type {Package[]} */ packages) {
  const rows = new Map();
  for (const pkg of packages) rows.set(`${pkg.name}\0${pkg.version}`, pkg);
  return [...rows.values()].sort(
    (a, b) => compareBytes(a.name, b.name) || compareBytes(a.version, b.version),
  );
}

/**
 * The texts of a type: for each of its packages in row order, the text of each part, every
 * distinct text once (packages of one type often carry the same text).
 * @param {Package[]} rows
 */
function sectionText(rows) {
  const texts = new Map();
  for (const pkg of rows) {
    for (const part of pkg.licenses) {
      const text = part.text.trim();
      const key = text.replace(/\s+/g, ' ');
      if (!texts.has(key)) texts.set(key, text);
    }
  }
  return [...texts.values()].join(textSeparator);
}

/**
 * @param {{ packages: Package[], assets: Asset[] }} contents
 * @returns {string}
 */
export function renderFragment({ packages, assets }) {
  const rows = uniqueRows(packages);
  /** @type {Map<string, Package[]>} */
  const byType = new Map();
  for (const pkg of rows) {
    const type = licenseType(pkg);
    byType.set(type, [...(byType.get(type) ?? []), pkg]);
  }
  const types = [...byType.keys()].sort(compareBytes);

  // Two types may fold into one id ("BSD-3-Clause", "BSD 3 Clause"); each section keeps its
  // own, so that every link of the table still leads to its section.
  /** @type {Map<string, string>} */
  const ids = new Map();
  const taken = new Set();
  const claim = (/** @type {string} */ type) => {
    const base = sectionId(type);
    let id = base;
    for (let n = 2; taken.has(id); n += 1) id = `${base}-${n}`;
    taken.add(id);
    ids.set(type, id);
    return id;
  };
  types.forEach(claim);
  // An asset whose licence has no section of its own gets one: its sub-heading.
  const assetIds = assets.map((asset) => (ids.has(asset.license) ? null : claim(asset.license)));

  const link = (/** @type {string} */ type) =>
    `<a href="#${ids.get(type)}">${escapeHtml(type)}</a>`;
  const row = (
    /** @type {string} */ name,
    /** @type {string} */ version,
    /** @type {string} */ type,
  ) => `<tr><td>${escapeHtml(name)}</td><td>${escapeHtml(version)}</td><td>${link(type)}</td></tr>`;
  const plural = (/** @type {number} */ n, /** @type {string} */ word) =>
    `${n} ${word}${n === 1 ? '' : 's'}`;

  const lines = [
    '<!DOCTYPE html>',
    '<html lang="en">',
    '<head><meta charset="utf-8"><title>Third-party licenses</title></head>',
    '<body>',
    `<p class="license-count">${plural(rows.length, 'package')}, ${plural(types.length, 'license type')}.</p>`,
    '<table class="license-table">',
    '<thead><tr><th>Package</th><th>Version</th><th>License</th></tr></thead>',
    '<tbody>',
    ...rows.map((pkg) => row(pkg.name, pkg.version, licenseType(pkg))),
    ...assets.map((asset) => row(asset.name, asset.version, asset.license)),
    '</tbody>',
    '</table>',
  ];
  for (const type of types) {
    const members = byType.get(type) ?? [];
    lines.push(
      `<h3 id="${ids.get(type)}">${escapeHtml(type)}</h3>`,
      `<p class="license-packages">${members.map((pkg) => escapeHtml(pkg.name)).join(', ')}</p>`,
      `<pre class="license-text">${escapeHtml(sectionText(members))}</pre>`,
    );
  }
  lines.push('<h3>Embedded assets</h3>');
  assets.forEach((asset, index) => {
    const id = assetIds[index];
    const heading = `${escapeHtml(asset.name)} — ${escapeHtml(asset.license)}`;
    lines.push(
      id === null ? `<h4>${heading}</h4>` : `<h4 id="${id}">${heading}</h4>`,
      `<p class="license-packages">${escapeHtml(asset.embedding)}</p>`,
      `<pre class="license-text">${escapeHtml(asset.text.trim())}</pre>`,
    );
  });
  lines.push('</body>', '</html>', '');
  return lines.join('\n');
}
