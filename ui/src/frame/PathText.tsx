import { breakableName } from './breakableName';

/** A chosen path, or the words saying none is chosen, breaking after its separators first. */
export function PathText({ children }: { children: string }) {
  return <span className="path">{breakableName(children)}</span>;
}
