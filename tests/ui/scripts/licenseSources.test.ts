import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { licensesFromCopyright } from '../../../ui/scripts/licenses/debian.mjs';
import {
  normalizeLicenseName,
  splitLicenseExpression,
} from '../../../ui/scripts/licenses/license-names.mjs';
import { packageDirOf, readPackage } from '../../../ui/scripts/licenses/npm.mjs';

const root = mkdtempSync(path.join(tmpdir(), 'varaza-licenses-'));
afterAll(() => rmSync(root, { recursive: true, force: true }));

function fixturePackage(name: string, manifest: object, files: Record<string, string>) {
  const dir = path.join(root, name);
  mkdirSync(dir, { recursive: true });
  writeFileSync(
    path.join(dir, 'package.json'),
    JSON.stringify({ name, version: '1.0.0', ...manifest }),
  );
  for (const [file, text] of Object.entries(files)) writeFileSync(path.join(dir, file), text);
  return dir;
}

describe('licence names', () => {
  it.each([
    ['Expat', 'MIT'],
    ['BSD-3-clause', 'BSD-3-Clause'],
    ['zlib', 'Zlib'],
    ['LGPL-2+', 'LGPL-2.0-or-later'],
    ['LGPL-2.1', 'LGPL-2.1-only'],
    ['GPL-3+', 'GPL-3.0-or-later'],
    ['Hylafax', 'Hylafax'],
  ])('%s is shown as %s', (name, shown) => {
    expect(normalizeLicenseName(name)).toBe(shown);
  });

  it.each([
    ['MIT', ['MIT']],
    ['(MIT OR Apache-2.0)', ['MIT', 'Apache-2.0']],
    ['LGPL-2+ and LGPL-2.1+ and Expat', ['LGPL-2+', 'LGPL-2.1+', 'Expat']],
    ['GPL-2+ with Autoconf exception', ['GPL-2+ with Autoconf exception']],
    ['MIT and/or MIT', ['MIT']],
  ])('%s lists %j', (expression, names) => {
    expect(splitLicenseExpression(expression)).toEqual(names);
  });
});

describe('npm packages', () => {
  it.each([
    ['/p/ui/node_modules/react/cjs/react.production.js', '/p/ui/node_modules/react'],
    ['/p/ui/node_modules/@scope/name/dist/index.js', '/p/ui/node_modules/@scope/name'],
    [
      '/p/ui/node_modules/a/node_modules/b/index.js?commonjs-exports',
      '/p/ui/node_modules/a/node_modules/b',
    ],
    ['\0rolldown/runtime.js', '/p/ui/node_modules/rolldown'],
    ['\0/p/ui/node_modules/react/index.js?commonjs-proxy', '/p/ui/node_modules/react'],
    ['/p/ui/src/main.tsx', null],
  ])('%s belongs to %s', (id, dir) => {
    expect(packageDirOf(id, '/p/ui')).toBe(dir);
  });

  it('reads name, version, licence and its text', () => {
    const dir = fixturePackage('plain', { license: 'MIT' }, { 'LICENSE.md': 'MIT licence' });
    expect(readPackage(dir)).toEqual({
      name: 'plain',
      version: '1.0.0',
      licenses: [{ name: 'MIT', text: 'MIT licence' }],
    });
  });

  it('gives each licence of a combined type the file named after it', () => {
    const dir = fixturePackage(
      'dual',
      { license: '(MIT OR Apache-2.0)' },
      { 'LICENSE-MIT': 'mit text', 'LICENSE-APACHE': 'apache text', 'README.md': 'no' },
    );
    expect(readPackage(dir).licenses).toEqual([
      { name: 'MIT', text: 'mit text' },
      { name: 'Apache-2.0', text: 'apache text' },
    ]);
  });

  it.each([
    ['no licence file', { license: 'MIT' }, {}, /no licence file/],
    ['no declared licence', {}, { LICENSE: 'text' }, /declares no licence/],
  ])('fails the build with %s', (name, manifest, files, message) => {
    expect(() => readPackage(fixturePackage(name.replace(/ /g, '-'), manifest, files))).toThrow(
      message,
    );
  });
});

describe('Debian copyright files', () => {
  const machineReadable = [
    'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/',
    'Upstream-Name: libexample',
    '',
    'Files: tests/*',
    'License: GPL-2+',
    '',
    'Files: *',
    'Copyright: 2020 Example',
    'License: Expat and LGPL-2.1+',
    '',
    'License: Expat',
    ' Permission is hereby granted,',
    ' .',
    ' free of charge.',
    '',
    'License: LGPL-2.1+',
    ' On Debian systems, the complete text can be found in',
    ' "/usr/share/common-licenses/LGPL-2.1".',
    '',
  ].join('\n');
  const common = (name: string) => (name === 'LGPL-2.1' ? 'THE LGPL TEXT' : null);

  it('takes the licences of the paragraph for all files, each from its own paragraph', () => {
    expect(licensesFromCopyright('libexample1', machineReadable, common)).toEqual([
      { name: 'MIT', text: 'Permission is hereby granted,\n\nfree of charge.' },
      {
        name: 'LGPL-2.1-or-later',
        text: 'On Debian systems, the complete text can be found in\n"/usr/share/common-licenses/LGPL-2.1".\n\nTHE LGPL TEXT',
      },
    ]);
  });

  it('takes an inline text of the paragraph for all files', () => {
    const inline = 'Format: x\n\nFiles: *\nLicense: Zlib\n zlib text\n';
    expect(licensesFromCopyright('zlib1g', inline, common)).toEqual([
      { name: 'Zlib', text: 'zlib text' },
    ]);
  });

  it("reproduces a free-form copyright file whole, under a licence of the package's name", () => {
    const free = 'This package was debianized by someone.\n\nLicense: BSD-style\n';
    expect(licensesFromCopyright('libwebp7', free, common)).toEqual([
      { name: 'LicenseRef-libwebp7', text: free },
    ]);
  });

  it('fails when a licence of the package has no text', () => {
    const textless = 'Format: x\n\nFiles: *\nLicense: MIT and ISC\n\nLicense: MIT\n mit\n';
    expect(() => licensesFromCopyright('libx', textless, common)).toThrow(
      /no text for its licence ISC/,
    );
  });
});
