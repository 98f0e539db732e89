import path from 'node:path';
import ts from 'typescript';

/**
 * The parts of ui/src, bottom to top. A part is a folder of ui/src, or a file of ui/src itself
 * named without its extensions. A file imports only from its own part and from the parts of
 * the layers before its own; the parts of one layer stand beside each other and import nothing
 * from one another.
 */
export const pageLayers: readonly (readonly string[])[] = [
  ['i18n', 'config', 'env', 'assets', 'state'],
  ['shell'],
  ['storage', 'tasks'],
  ['session'],
  ['frame'],
  ['create', 'manage', 'dialogs'],
  ['page'],
  ['App'],
  ['startPage'],
  ['main'],
];

const layerOf = new Map(
  pageLayers.flatMap((parts, rank) => parts.map((part) => [part, rank] as const)),
);

/** The part of a path relative to ui/src: its first folder, or the file's name. */
function partOf(relative: string): string {
  const [first = '', ...rest] = relative.split('/');
  return rest.length > 0 ? first : first.replace(/\..*$/, '');
}

/** Every module a source names in an import, an export … from or an import(). */
function importedModules(text: string): string[] {
  return ts.preProcessFile(text, true, true).importedFiles.map((file) => file.fileName);
}

/**
 * Each import of the given sources (path relative to ui/src → text) that breaks the layer
 * order, one line each; packages are not parts and may be imported anywhere.
 */
export function layeringFaults(sources: ReadonlyMap<string, string>): string[] {
  const faults: string[] = [];
  for (const [file, text] of sources) {
    const part = partOf(file);
    const rank = layerOf.get(part);
    if (rank === undefined) {
      faults.push(`${file}: ${part} is not a part of pageLayers`);
      continue;
    }
    for (const imported of importedModules(text)) {
      if (!imported.startsWith('.')) continue;
      const target = path.posix.join(path.posix.dirname(file), imported);
      if (target.startsWith('../')) {
        faults.push(`${file} imports ${imported}, which is outside ui/src`);
        continue;
      }
      const used = partOf(target);
      const usedRank = layerOf.get(used);
      if (used === part || (usedRank !== undefined && usedRank < rank)) continue;
      faults.push(`${file} (${part}) imports ${imported} (${used}), which is not below it`);
    }
  }
  return faults;
}
