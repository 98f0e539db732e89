import { stylePreviewUrl } from '../config';
import { translate, uiBaseLanguage } from '../i18n';
import type { ApiKeyStore } from '../session/apiKeyStore';
import type { PublishOutcomeStore } from '../session/publishOutcomeStore';
import { openUrl } from '../shell';
import { formatError } from '../shell/errors';
import { useStore } from '../state/store';
import type { PublishSettingsStore } from '../storage/storedValueStores';
import type { RunnerStore } from '../tasks/runnerStore';
import { useTaskRunner } from '../tasks/useTaskRunner';
import type { GalleryOptionsCardProps } from './GalleryOptionsCard';
import type { InformationCardProps } from './InformationCard';
import type { OutputSizeCardProps } from './OutputSizeCard';
import type { PhotosCardProps } from './PhotosCard';
import type { PublishCardProps } from './PublishCard';
import type { WatermarkCardProps } from './WatermarkCard';
import type { CreateTabFlows } from './createTabFlows';
import type { CreateTabStore } from './createTabStore';
import { stylePreviewAddress } from './galleryStyles';
import { canPublish, publishReadiness } from './publishRule';

/** What the Create tab is drawn from, all held by the page's stores. */
export interface CreateTabStores {
  tab: CreateTabStore;
  flows: CreateTabFlows;
  publishSettings: PublishSettingsStore;
  outcome: PublishOutcomeStore;
  publishRunner: RunnerStore;
  apiKey: ApiKeyStore;
}

export interface CreateTabCards {
  photos: PhotosCardProps;
  watermark: WatermarkCardProps;
  outputSize: OutputSizeCardProps;
  information: InformationCardProps;
  options: GalleryOptionsCardProps;
  publish: PublishCardProps;
}

const openInBrowser = (address: string) => void openUrl(address).catch(() => {});

/** The Create tab's stores as its six cards draw them. */
export function useCreateTab(stores: CreateTabStores): { cards: CreateTabCards } {
  const { flows } = stores;
  const publishSettings = useStore(stores.publishSettings);
  const tab = useStore(stores.tab);
  const outcome = useStore(stores.outcome);
  const publishRunner = useTaskRunner(stores.publishRunner);
  const { key } = useStore(stores.apiKey);
  const { form } = tab;

  const cards: CreateTabCards = {
    photos: {
      sourceFolder: tab.sourceFolder,
      enabledFormats: publishSettings.enabledFormats,
      photoCount: tab.photos.length,
      listingErrorMessage: tab.listingFailure && formatError(translate, tab.listingFailure.error),
      onPickFolder: () => void flows.pickFolder(),
      onToggleFormat: flows.toggleFormat,
    },
    watermark: {
      watermark: publishSettings,
      onChange: stores.publishSettings.update,
      onPickLogo: () => void flows.pickLogo(),
    },
    outputSize: {
      maxDimension: publishSettings.maxDimension,
      onChange: (maxDimension) => stores.publishSettings.update({ maxDimension }),
    },
    information: { form, onChange: stores.tab.changeForm },
    options: {
      form,
      stylePreviewAddress: stylePreviewAddress(stylePreviewUrl, form.style, uiBaseLanguage()),
      onChange: stores.tab.changeForm,
      onOpenUrl: openInBrowser,
    },
    publish: {
      runner: publishRunner,
      logRef: publishRunner.logRef,
      enabled: canPublish(
        publishReadiness(tab, publishSettings, key, publishRunner.state === 'running'),
      ),
      interrupted: outcome.interruptedPublish,
      shareLink: outcome.publishedGallery?.url ?? null,
      copied: tab.copied,
      onPublish: flows.publish,
      onCopy: () => void flows.copyShareLink(),
      onOpenUrl: openInBrowser,
    },
  };
  return { cards };
}
