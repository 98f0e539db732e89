import { Fragment, type KeyboardEvent, type Ref } from 'react';
import { translate } from '../i18n';
import type { GallerySummary } from './types';
import { hasClientReference } from './virtualRows';

interface GalleryRowProps {
  gallery: GallerySummary;
  top: number;
  height: number;
  active: boolean;
  deleting: boolean;
  /** Given the information column, whose drawn height the row's height follows. */
  measureInfo: Ref<HTMLDivElement>;
  onOpen(): void;
  onDelete(): void;
}

// The separator of the counts line, " · ", in two: the dot stays with the part before it, on
// its line, after a no-break space.
const separatorDot = '\u00a0·';

/** One gallery of the list: its name, reference and counts, opened by click, Enter or Space. */
export function GalleryRow({
  gallery,
  top,
  height,
  active,
  deleting,
  measureInfo,
  onOpen,
  onDelete,
}: GalleryRowProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    // Keys pressed on the Delete button are the button's own.
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onOpen();
    }
  };
  const counts: (string | { text: string; className: string })[] = [
    translate('galleries.counts', { selected: gallery.selectedCount, total: gallery.photoCount }),
  ];
  if (gallery.targetSelectionCount !== null) {
    counts.push(translate('galleries.targetLabel', { target: gallery.targetSelectionCount }));
  }
  if (gallery.annotatedCount > 0)
    counts.push(translate('galleries.annotationsCount', { count: gallery.annotatedCount }));
  if (gallery.lockedAt !== null)
    counts.push({ text: translate('galleries.locked'), className: 'gallery-locked-hint' });
  if (active)
    counts.push({ text: translate('galleries.active'), className: 'gallery-active-hint' });

  return (
    <div
      className={active ? 'row gallery-row active' : 'row gallery-row'}
      style={{ top, height }}
      role="button"
      tabIndex={0}
      aria-label={translate('galleries.view', { name: gallery.name })}
      // The name may be cut to the row's width; its tooltip gives it whole.
      title={gallery.name}
      onClick={onOpen}
      onKeyDown={onKeyDown}
    >
      <div className="gallery-info" ref={measureInfo}>
        <strong>{gallery.name}</strong>
        {hasClientReference(gallery) && (
          <span className="hint">
            {translate('galleries.clientReferenceLabel', { reference: gallery.clientReference! })}
          </span>
        )}
        <span className="hint gallery-counts">
          {/* Each part holds the middle dot after it, so a line wraps at the blank after a dot,
              and inside a part only where the part is wider than the column: at its own blanks,
              never inside a number or a word, and no line begins with a dot. */}
          {counts.map((part, index) => (
            <Fragment key={index}>
              {index > 0 && ' '}
              <span className="gallery-count">
                {typeof part === 'string' ? (
                  part
                ) : (
                  <span className={part.className}>{part.text}</span>
                )}
                {index < counts.length - 1 && separatorDot}
              </span>
            </Fragment>
          ))}
        </span>
      </div>
      <button
        type="button"
        disabled={deleting}
        onClick={(event) => {
          event.stopPropagation();
          onDelete();
        }}
      >
        {deleting ? translate('galleries.deleting') : translate('galleries.delete')}
      </button>
    </div>
  );
}
