import { describe, expect, it } from 'vitest';
import { renderFragment } from '../../../ui/scripts/licenses/fragment.mjs';

const parse = (html: string) => new DOMParser().parseFromString(html, 'text/html');
const texts = (doc: Document, selector: string) =>
  [...doc.querySelectorAll(selector)].map((node) => node.textContent ?? '');

// Two packages, one of them in two versions and under a combined type; names that byte order
// and alphabetical order would sort apart; markup in a licence text.
const fragment = renderFragment({
  packages: [
    {
      name: 'alpha',
      version: '2.0.0',
      licenses: [
        { name: 'Apache-2.0', text: 'Apache text' },
        { name: 'ISC', text: 'ISC <b>text</b> & more' },
      ],
    },
    { name: 'Zed', version: '1.0.0', licenses: [{ name: 'MIT', text: 'MIT text of Zed' }] },
    {
      name: 'alpha',
      version: '1.5.0',
      licenses: [
        { name: 'Apache-2.0', text: 'Apache text' },
        { name: 'ISC', text: 'ISC <b>text</b> & more' },
      ],
    },
    { name: 'Zed', version: '1.0.0', licenses: [{ name: 'MIT', text: 'MIT text of Zed' }] },
  ],
  assets: [
    {
      name: 'Some Font',
      version: '',
      license: 'Bitstream-Vera',
      embedding: 'as the font',
      text: 'font <licence>',
    },
    {
      name: 'model',
      version: 'v1.0',
      license: 'MIT',
      embedding: 'as the model',
      text: 'model licence',
    },
  ],
});
const doc = parse(fragment);

describe('the licences fragment', () => {
  it('counts one row per name and version, and one section per type', () => {
    expect(texts(doc, '.license-count')).toEqual(['3 packages, 2 license types.']);
  });

  it('orders rows by name in byte order, then version, the assets last', () => {
    const rows = [...doc.querySelectorAll('.license-table tbody tr')].map((row) =>
      [...row.querySelectorAll('td')].map((cell) => cell.textContent),
    );
    expect(rows).toEqual([
      ['Zed', '1.0.0', 'MIT'],
      ['alpha', '1.5.0', 'Apache-2.0 + ISC'],
      ['alpha', '2.0.0', 'Apache-2.0 + ISC'],
      ['Some Font', '', 'Bitstream-Vera'],
      ['model', 'v1.0', 'MIT'],
    ]);
    expect(texts(doc, '.license-table th')).toEqual(['Package', 'Version', 'License']);
  });

  it('gives each type a section whose id every row of that type links to', () => {
    expect([...doc.querySelectorAll('h3[id]')].map((h) => [h.id, h.textContent])).toEqual([
      ['lic-apache-2-0-isc', 'Apache-2.0 + ISC'],
      ['lic-mit', 'MIT'],
    ]);
    const targets = [...doc.querySelectorAll('a')].map((a) => a.getAttribute('href'));
    expect(targets).toEqual([
      '#lic-mit',
      '#lic-apache-2-0-isc',
      '#lic-apache-2-0-isc',
      '#lic-bitstream-vera',
      '#lic-mit',
    ]);
    for (const target of targets) expect(doc.getElementById(target!.slice(1))).not.toBeNull();
    expect(texts(doc, 'h3 + .license-packages')).toEqual(['alpha, alpha', 'Zed']);
  });

  it('joins the texts of a combined type with a line of five "=", each distinct text once', () => {
    const [combined, mit] = texts(doc, 'h3 ~ pre.license-text');
    expect(combined).toBe('Apache text\n\n=====\n\nISC <b>text</b> & more');
    expect(mit).toBe('MIT text of Zed');
  });

  it('escapes markup in texts, so that none becomes an element', () => {
    expect(doc.querySelector('.license-text b')).toBeNull();
    expect(fragment).toContain('ISC &#60;b&#62;text&#60;/b&#62; &#38; more');
    expect(fragment).not.toContain('<licence>');
  });

  it("lists the embedded assets under their own heading, the font's sub-heading as its link target", () => {
    expect(texts(doc, 'h4')).toEqual(['Some Font — Bitstream-Vera', 'model — MIT']);
    expect(doc.querySelector('h4')?.id).toBe('lic-bitstream-vera');
    // The model's licence has a section already: its sub-heading takes no second id.
    expect(doc.querySelectorAll('h4')[1]?.id).toBe('');
    expect(texts(doc, 'h4 + .license-packages')).toEqual(['as the font', 'as the model']);
  });

  it('keeps every link of two types that fold into one id apart', () => {
    const twin = parse(
      renderFragment({
        packages: [
          { name: 'a', version: '1', licenses: [{ name: 'BSD-3-Clause', text: 'x' }] },
          { name: 'b', version: '1', licenses: [{ name: 'BSD 3 Clause', text: 'y' }] },
        ],
        assets: [],
      }),
    );
    const ids = [...twin.querySelectorAll('h3[id]')].map((h) => h.id);
    expect(new Set(ids).size).toBe(2);
    const targets = [...twin.querySelectorAll('a')].map((a) => a.getAttribute('href')!.slice(1));
    expect(targets.sort()).toEqual([...ids].sort());
  });
});
