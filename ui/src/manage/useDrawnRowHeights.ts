import { useState, type Dispatch, type SetStateAction } from 'react';

type DrawnHeights = ReadonlyMap<string, number>;
type MeasureRef = (info: HTMLElement | null) => (() => void) | undefined;

// The height a row adds to its information column: its padding and border, and, in a row too
// narrow for the texts and the Delete button side by side, the line of the button below them.
function rowFrame(info: Element): number {
  const row = info.parentElement;
  if (!row) return 0;
  const style = getComputedStyle(row);
  const frame = ['paddingTop', 'paddingBottom', 'borderTopWidth', 'borderBottomWidth'] as const;
  const padding = frame.reduce((sum, side) => sum + (parseFloat(style[side]) || 0), 0);
  const infoBottom = info.getBoundingClientRect().bottom;
  const below = [...row.children]
    .map((child) => child.getBoundingClientRect())
    .filter((bounds) => bounds.height > 0 && bounds.top >= infoBottom - 0.5);
  if (below.length === 0) return padding;
  return (
    padding + (parseFloat(style.rowGap) || 0) + Math.max(...below.map((bounds) => bounds.height))
  );
}

const measureNothing: MeasureRef = () => undefined;

/**
 * The ref to give the information column of each row: it reports the height the row needs to
 * `update` whenever the column's drawn height changes. One ref per row, so that a redraw neither
 * stops nor starts an observation; a column taken out of the page ends its own.
 */
function rowMeasurer(update: Dispatch<SetStateAction<DrawnHeights>>): (row: string) => MeasureRef {
  if (typeof ResizeObserver === 'undefined') return () => measureNothing;
  const rowOfInfo = new WeakMap<Element, string>();
  const refs = new Map<string, MeasureRef>();
  const observer = new ResizeObserver((entries) => {
    const measured = entries.flatMap((entry) => {
      const row = rowOfInfo.get(entry.target);
      if (row === undefined) return [];
      const height = entry.borderBoxSize[0]?.blockSize ?? entry.contentRect.height;
      return [[row, Math.ceil(height + rowFrame(entry.target))] as const];
    });
    update((heights) =>
      measured.every(([row, height]) => heights.get(row) === height)
        ? heights
        : new Map([...heights, ...measured]),
    );
  });
  return (row) => {
    let ref = refs.get(row);
    if (ref === undefined) {
      ref = (info) => {
        if (!info) return undefined;
        rowOfInfo.set(info, row);
        observer.observe(info);
        return () => observer.unobserve(info);
      };
      refs.set(row, ref);
    }
    return ref;
  };
}

/**
 * The heights the built rows need as the web view draws them, by row key. A row's own height
 * holds its lines while its counts line fits on one; large counts, a long language or a narrow
 * window wrap it, and the row then needs its information column's height and its own frame.
 * Where there is no layout to observe (no ResizeObserver) no row is measured.
 */
export function useDrawnRowHeights(): {
  drawnHeights: DrawnHeights;
  measure(row: string): MeasureRef;
} {
  const [drawnHeights, setDrawnHeights] = useState<DrawnHeights>(() => new Map());
  const [measure] = useState(() => rowMeasurer(setDrawnHeights));
  return { drawnHeights, measure };
}
