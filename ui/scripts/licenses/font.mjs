// The names a TrueType or OpenType font carries about itself (its "name" table).
import { readFileSync } from 'node:fs';

/**
 * The font's name records by name id (0 copyright, 4 full name, 13 licence, ...), read from
 * the Windows Unicode records, or the Macintosh Roman ones where there is no Windows record.
 * @param {Buffer} font
 * @returns {Map<number, string>}
 */
export function fontNames(font) {
  const tables = font.readUInt16BE(4);
  let name = -1;
  for (let i = 0; i < tables; i += 1) {
    if (font.toString('latin1', 12 + 16 * i, 16 + 16 * i) === 'name')
      name = font.readUInt32BE(20 + 16 * i);
  }
  if (name < 0) throw new Error('the font has no name table');
  const count = font.readUInt16BE(name + 2);
  const strings = name + font.readUInt16BE(name + 4);
  /** @type {Map<number, string>} */
  const windows = new Map();
  /** @type {Map<number, string>} */
  const mac = new Map();
  for (let i = 0; i < count; i += 1) {
    const record = name + 6 + 12 * i;
    const [platform, encoding, language, id, length, offset] = [0, 2, 4, 6, 8, 10].map((at) =>
      font.readUInt16BE(record + at),
    );
    const bytes = font.subarray(strings + (offset ?? 0), strings + (offset ?? 0) + (length ?? 0));
    if (platform === 3 && encoding === 1 && language === 0x409) {
      windows.set(id ?? -1, Buffer.from(bytes).swap16().toString('utf16le'));
    } else if (platform === 1 && encoding === 0 && language === 0) {
      mac.set(id ?? -1, bytes.toString('latin1'));
    }
  }
  return new Map([...mac, ...windows]);
}

/** @param {string} file */
export function readFontNames(file) {
  return fontNames(readFileSync(file));
}
