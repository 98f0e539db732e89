import { ErrorLine } from '../frame/ErrorLine';
import { LogBox } from '../frame/LogBox';
import { breakableName } from '../frame/breakableName';
import { PathText } from '../frame/PathText';
import { isolate, translate } from '../i18n';
import type { RunnerState } from '../tasks/taskRunner';
import type { SelectionLog } from '../tasks/useTaskRunner';
import { AnnotationDownload } from './AnnotationDownload';
import { ExportControls } from './ExportControls';
import type { SelectionsCardModel } from './useSelectionsCard';

interface SelectionsCardProps {
  model: SelectionsCardModel;
  exportRunner: RunnerState;
  annotationRunner: RunnerState;
  selectionLog: SelectionLog;
  additionalExtensions: string;
  onAdditionalExtensions(text: string): void;
}

/** The Selections card: the active gallery's link, lock, originals folder, export and download. */
export function SelectionsCard({
  model,
  exportRunner,
  annotationRunner,
  selectionLog,
  additionalExtensions,
  onAdditionalExtensions,
}: SelectionsCardProps) {
  const { card, activeSummary } = model;
  const { activeGallery, selectedPhotos } = card;
  const active = activeGallery.id !== undefined;
  const shareLink = activeGallery.shareLink;
  return (
    <section className="card">
      <h2>{translate('selections.sectionTitle')}</h2>
      {active && activeGallery.name && (
        <p className="hint">
          {translate('selections.activeGallery')}{' '}
          {shareLink ? (
            <a
              className="link"
              href={shareLink}
              onClick={(event) => {
                event.preventDefault();
                model.openShareLink(shareLink);
              }}
            >
              {breakableName(isolate(activeGallery.name))}
              {' ↗'}
            </a>
          ) : (
            breakableName(activeGallery.name)
          )}
        </p>
      )}
      {activeSummary !== undefined && activeSummary.lockedAt !== null && (
        <div className="notice">
          <span>{translate('selections.lockedNotice')}</span>
          <button
            type="button"
            disabled={model.unlocking.has(activeSummary.id)}
            onClick={() => model.askUnlock(activeSummary)}
          >
            {model.unlocking.has(activeSummary.id)
              ? translate('galleries.unlocking')
              : translate('galleries.unlock')}
          </button>
        </div>
      )}
      <ErrorLine shown={model.unlockFailure !== undefined} error={model.unlockFailure?.error} />
      {active && (
        <div className="row">
          <button type="button" onClick={() => void model.chooseOriginalsFolder()}>
            {translate('selections.pickSource')}
          </button>
          <PathText>{activeGallery.originalsFolder ?? translate('folders.noneChosen')}</PathText>
        </div>
      )}
      <ErrorLine
        shown={card.selectionsFailure !== undefined}
        error={card.selectionsFailure?.error}
      />
      {selectedPhotos !== undefined && selectedPhotos.length === 0 && !model.hasAnnotatedPhotos && (
        <p className="hint">{translate('selections.nothingYet')}</p>
      )}
      {selectedPhotos !== undefined && selectedPhotos.length > 0 && (
        <ExportControls
          exportFolder={card.exportFolder}
          onChooseExportFolder={() => void model.chooseExportFolder()}
          additionalExtensions={additionalExtensions}
          onAdditionalExtensions={onAdditionalExtensions}
          showIncludeAnnotations={model.anySelectedAnnotation}
          includeAnnotations={card.includeAnnotations}
          onIncludeAnnotations={model.setIncludeAnnotations}
          enabled={model.exportRule.enabled}
          working={model.exportRule.working}
          onExport={model.exportSelected}
          runner={exportRunner}
        />
      )}
      <ErrorLine shown={card.annotatedFailure !== undefined} error={card.annotatedFailure?.error} />
      {model.hasAnnotatedPhotos && (
        <AnnotationDownload
          enabled={model.downloadRule.enabled}
          label={model.downloadRule.label}
          onDownload={model.downloadAnnotations}
          runner={annotationRunner}
        />
      )}
      <LogBox lines={selectionLog.lines} boxRef={selectionLog.ref} />
    </section>
  );
}
