import type { RefObject } from 'react';
import { breakableValues } from './breakableName';

interface LogBoxProps {
  lines: readonly string[];
  /** The runner's `logRef` (or the Selections log's `ref`), which scrolls it to its end. */
  boxRef: RefObject<HTMLDivElement | null>;
}

/** A log box, one line per entry, shown while it has lines; the names in a line break as names do. */
export function LogBox({ lines, boxRef }: LogBoxProps) {
  if (lines.length === 0) return null;
  return (
    <div className="log" ref={boxRef}>
      {lines.map((line, index) => (
        <div key={index}>{breakableValues(line)}</div>
      ))}
    </div>
  );
}
