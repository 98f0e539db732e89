// node check_contract.mjs VARAZA_INVOKE CONTRACT_TS: fails, naming every difference, when the
// page's description of the contract is not exactly what the native side describes.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [invoke, descriptionFile] = process.argv.slice(2);
if (!invoke || !descriptionFile) {
  console.error('usage: node check_contract.mjs VARAZA_INVOKE CONTRACT_TS');
  process.exit(2);
}

// The page's TypeScript, through the page's own compiler: the file imports nothing.
const typescript = createRequire(path.resolve(descriptionFile, '../../../package.json'))('typescript');
const script = typescript.transpileModule(readFileSync(descriptionFile, 'utf8'), {
  compilerOptions: { module: typescript.ModuleKind.ESNext, target: typescript.ScriptTarget.ES2022 },
}).outputText;
const { contract: page } = await import(`data:text/javascript;base64,${Buffer.from(script).toString('base64')}`);
const native = JSON.parse(execFileSync(invoke, ['--describe'], { encoding: 'utf8' }));

const differences = [];
const shown = (value) => JSON.stringify(value);
function compare(nativeValue, pageValue, where) {
  const bothObjects = [nativeValue, pageValue].every((v) => typeof v === 'object' && v !== null);
  if (!bothObjects || Array.isArray(nativeValue) !== Array.isArray(pageValue)) {
    if (shown(nativeValue) !== shown(pageValue)) {
      differences.push(`${where}: the native side has ${shown(nativeValue)}, the page ${shown(pageValue)}`);
    }
    return;
  }
  const nativeKeys = Object.keys(nativeValue);
  const pageKeys = Object.keys(pageValue);
  for (const key of nativeKeys) {
    if (!(key in pageValue)) differences.push(`${where}.${key}: only on the native side`);
    else compare(nativeValue[key], pageValue[key], `${where}.${key}`);
  }
  for (const key of pageKeys) if (!(key in nativeValue)) differences.push(`${where}.${key}: only on the page`);
  // Arguments are read in their order, and errors are listed in the enumeration's.
  const common = (keys, other) => keys.filter((key) => key in other);
  if (shown(common(nativeKeys, pageValue)) !== shown(common(pageKeys, nativeValue))) {
    differences.push(`${where}: the native order is ${shown(nativeKeys)}, the page's ${shown(pageKeys)}`);
  }
}

compare(native, page, 'contract');
if (differences.length > 0) {
  console.error(differences.join('\n'));
  process.exit(1);
}
console.log(`the page and the native side agree on ${Object.keys(native.commands).length} commands, ` +
  `${Object.keys(native.events).length} events and ${Object.keys(native.errors).length} error codes`);
