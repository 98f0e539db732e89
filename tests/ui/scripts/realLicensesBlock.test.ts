import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { buildLicensesBlock } from '../../../ui/scripts/licenses-block.mjs';
import { bundledModuleIds, bundledPackages } from '../../../ui/scripts/licenses/npm.mjs';

// The fragment of this checkout's build: the page as it is bundled now and the native build's
// own list in build/ (written when CMake configures it).
const projectDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../ui');
const inputsFile =
  process.env.VARAZA_LICENSE_INPUTS ?? path.join(projectDir, '../build/license-inputs.json');

let doc: Document;
let bundled: { name: string; version: string }[];
beforeAll(async () => {
  const html = await buildLicensesBlock({ projectDir, inputsFile });
  doc = new DOMParser().parseFromString(html, 'text/html');
  bundled = bundledPackages(await bundledModuleIds(projectDir), projectDir);
}, 120_000);

const rows = () =>
  [...doc.querySelectorAll('.license-table tbody tr')].map((row) =>
    [...row.querySelectorAll('td')].map((cell) => cell.textContent ?? ''),
  );

describe('the licences fragment of this build', () => {
  it('has a row for every npm package with code in the page script', () => {
    expect(bundled.map((pkg) => pkg.name)).toContain('react-dom');
    for (const pkg of bundled) {
      expect(rows()).toContainEqual([pkg.name, pkg.version, expect.any(String)]);
    }
  });

  it('lists native libraries the executable links, and the two assets last', () => {
    const names = rows().map(([name]) => name);
    expect(names).toEqual(
      expect.arrayContaining(['libwebkit2gtk-4.1-0', 'libcurl4', 'libjpeg62-turbo']),
    );
    expect(rows().slice(-2)).toEqual([
      ['DejaVu Sans Bold', '', 'Bitstream-Vera'],
      ['seeta_fd_frontal', 'v1.0', 'BSD-2-Clause'],
    ]);
  });

  it('is well formed: the count matches, rows in byte order, every link leads to its section', () => {
    const packageRows = rows().slice(0, -2);
    const sections = doc.querySelectorAll('h3[id]');
    expect(doc.querySelector('.license-count')?.textContent).toBe(
      `${packageRows.length} packages, ${sections.length} license types.`,
    );
    const keys = packageRows.map(([name]) => Buffer.from(name ?? ''));
    expect([...keys].sort(Buffer.compare)).toEqual(keys);
    const ids = [...doc.querySelectorAll('[id]')].map((node) => node.id);
    expect(new Set(ids).size).toBe(ids.length);
    for (const link of doc.querySelectorAll('a')) {
      const target = link.getAttribute('href') ?? '';
      expect(target).toMatch(/^#lic-/);
      expect(doc.getElementById(target.slice(1))?.textContent).toContain(link.textContent);
    }
    for (const section of sections) {
      expect(section.nextElementSibling?.className).toBe('license-packages');
      expect(section.nextElementSibling?.nextElementSibling?.textContent?.trim()).not.toBe('');
    }
    expect(doc.getElementById('lic-bitstream-vera')?.textContent).toBe(
      'DejaVu Sans Bold — Bitstream-Vera',
    );
  });
});
