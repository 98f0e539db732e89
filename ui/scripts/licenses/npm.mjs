// The npm packages whose code the page build puts into the page's script, with the licence
// texts each package ships.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { normalizeLicenseName, splitLicenseExpression } from './license-names.mjs';

/** @typedef {import('./fragment.mjs').Package} Package */

/**
 * The modules of the page's chunks that kept code after tree-shaking, by their ids: the
 * same configuration and sources as the build, without writing anything.
 * @param {string} projectDir the page project (where vite.config.ts is)
 * @returns {Promise<string[]>}
 */
export async function bundledModuleIds(projectDir) {
  const { build } = await import('vite');
  /** @type {Set<string>} */
  const ids = new Set();
  await build({
    root: projectDir,
    logLevel: 'silent',
    build: { write: false },
    plugins: [
      {
        name: 'varaza-bundled-modules',
        generateBundle(_options, bundle) {
          for (const output of Object.values(bundle)) {
            if (output.type !== 'chunk') continue;
            for (const [id, info] of Object.entries(output.modules)) {
              if (info.renderedLength > 0) ids.add(id);
            }
          }
        },
      },
    ],
  });
  return [...ids];
}

/**
 * The folder of the package a module belongs to, or null for the project's own modules.
 * Helpers that the bundler injects ("\0rolldown/runtime.js") belong to the bundler's package.
 * @param {string} id
 * @param {string} projectDir
 */
export function packageDirOf(id, projectDir) {
  const virtual = /^\0(@[^/]+\/[^/]+|[^/@][^/]*)\//.exec(id);
  if (virtual) return path.join(projectDir, 'node_modules', virtual[1] ?? '');
  const file = id.replace(/^\0/, '').split('?')[0] ?? id;
  const marker = `${path.sep}node_modules${path.sep}`;
  const at = file.lastIndexOf(marker);
  if (at < 0) return null;
  const rest = file.slice(at + marker.length).split(path.sep);
  const depth = rest[0]?.startsWith('@') ? 2 : 1;
  return file.slice(0, at + marker.length) + rest.slice(0, depth).join(path.sep);
}

const licenseFilePattern = /^(?:licen[cs]e|copying|unlicense)(?:$|[-._])/i;

/** @param {unknown} manifest */
function licenseExpression(manifest) {
  const record = /** @type {{ license?: unknown, licenses?: unknown }} */ (manifest);
  if (typeof record.license === 'string') return record.license;
  if (record.license && typeof record.license === 'object' && 'type' in record.license) {
    return String(record.license.type);
  }
  if (Array.isArray(record.licenses)) {
    return record.licenses.map((entry) => String(entry?.type ?? entry)).join(' AND ');
  }
  return null;
}

/**
 * A package's name, version and licences, each licence with the text of the package's own
 * licence files: a file named after it ("LICENSE-MIT") when there is one, else all of them.
 * @param {string} dir
 * @returns {Package}
 */
export function readPackage(dir) {
  const manifestPath = path.join(dir, 'package.json');
  if (!existsSync(manifestPath)) throw new Error(`no package.json in ${dir}`);
  const manifest = JSON.parse(readFileSync(manifestPath, 'utf8'));
  const label = `${manifest.name}@${manifest.version}`;
  const expression = licenseExpression(manifest);
  if (!expression) throw new Error(`${label} declares no licence (${manifestPath})`);
  const files = readdirSync(dir)
    .filter((name) => licenseFilePattern.test(name) && statSync(path.join(dir, name)).isFile())
    .sort();
  if (files.length === 0) throw new Error(`${label}: no licence file found in ${dir}`);
  const read = (/** @type {string} */ name) => readFileSync(path.join(dir, name), 'utf8');
  const names = splitLicenseExpression(expression).map(normalizeLicenseName);
  return {
    name: String(manifest.name),
    version: String(manifest.version),
    licenses: names.map((name) => {
      const key = (name.split(/[-.]/)[0] ?? name).toLowerCase();
      const own = names.length > 1 ? files.filter((file) => file.toLowerCase().includes(key)) : [];
      return { name, text: (own.length > 0 ? own : files).map(read).join('\n\n') };
    }),
  };
}

/**
 * Every package with code in the page's script, once per folder (so once per version).
 * @param {string[]} moduleIds
 * @param {string} projectDir
 * @returns {Package[]}
 */
export function bundledPackages(moduleIds, projectDir) {
  const dirs = new Set();
  for (const id of moduleIds) {
    const dir = packageDirOf(id, projectDir);
    if (dir !== null) dirs.add(dir);
  }
  return [...dirs].sort().map(readPackage);
}
