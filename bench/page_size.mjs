// Sizes of the built page: its one script and its style sheet, plain, gzip-compressed and
// Brotli-compressed (the form in which the application embeds them). Reads ui/dist, or the
// folder given; build it first with `npm run build` in ui/.
//
//   node bench/page_size.mjs [PAGE_FOLDER]
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const folder = path.resolve(process.argv[2] ?? 'ui/dist');
const assets = path.join(folder, 'assets');
const files = readdirSync(assets)
  .filter((name) => /\.(js|css)$/.test(name))
  .sort();
if (files.length === 0) throw new Error(`no script or style sheet under ${assets}`);

const brotli = (bytes) =>
  brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });

const rows = files.map((name) => {
  const bytes = readFileSync(path.join(assets, name));
  return {
    file: `assets/${name}`,
    plain: bytes.length,
    gzip: gzipSync(bytes, { level: 9 }).length,
    brotli: brotli(bytes).length,
  };
});

const width = Math.max(...rows.map((r) => r.file.length));
console.log(
  `${'file'.padEnd(width)}  ${'plain'.padStart(9)}  ${'gzip -9'.padStart(9)}  ${'brotli 11'.padStart(9)}`,
);
for (const r of rows) {
  const n = (value) => value.toLocaleString('en-US').padStart(9);
  console.log(`${r.file.padEnd(width)}  ${n(r.plain)}  ${n(r.gzip)}  ${n(r.brotli)}`);
}
