import type { RefObject } from 'react';

interface LogBoxProps {
  lines: readonly string[];
  /** The runner's `logRef` (or the Selections log's `ref`), which scrolls it to its end. */
  boxRef: RefObject<HTMLDivElement | null>;
}

/** A log box, one line per entry, shown while it has lines. */
export function LogBox({ lines, boxRef }: LogBoxProps) {
  if (lines.length === 0) return null;
  return (
    <div className="log" ref={boxRef}>
      {lines.map((line, index) => (
        <div key={index}>{line}</div>
      ))}
    </div>
  );
}
